#!/usr/bin/env python3
"""Checks the PDFs that pdf_writer_test leaves behind with tools we did not write.

Every PDF must pass `qpdf --check` without warnings, Ghostscript and `mutool info` without an
error or warning line (pdf_host_check.py); the encrypted ones (those with a .expect beside them)
are opened with their passwords and held against their twin in the clear (check_encrypted.py).
Where a test left NAME.outline beside NAME.pdf, mutool and qpdf must read that outline from it
(check_outline.py); the encrypted documents carry their twin's outline.
The pages drawn for rendering are rendered
with pdftoppm at 72 dpi (one pixel per point, y from the top as on the device) and probed at
known pixels: the filled square, the stroked line, the clip and the ellipse. Each locale's subfolder
holds exactly the documents of DOCUMENTS.
Usage: check_pdfs.py <folder with one subfolder per locale> <locale>...
"""
import os
import subprocess
import sys
import tempfile

from check_encrypted import check_encrypted
from check_outline import check_outline
from pdf_host_check import check_pdf, compare_files, read_ppm

# The documents with an outline, each with its .outline.
OUTLINES = ['outline_%s' % n for n in ('flat', 'closed', 'open', 'deep_closed', 'deep_open', 'destinations')] + \
    ['secure_plain']
# The documents the test writes in every locale.
DOCUMENTS = (['minimal', 'nine_pages', 'progress', 'render', 'render_a85', 'resources', 'streams', 'type1_program',
              'version_auto', 'version_fixed_1.3', 'version_fixed_1.4', 'version_unattended', 'viewer_options'] +
             ['graphics_%d' % i for i in range(15)] + ['info_%d' % i for i in range(5)] +
             ['open_action_%s' % c for c in 'abcdefgh'] + OUTLINES + ['outline_none'])
# The encrypted documents, each with its .expect.
ENCRYPTED = (['secure_40%s' % s for s in ('', '_owner_only', '_no_passwords', '_nothing_allowed', '_umlaut_password')] +
             ['secure_128%s' % s for s in ('', '_owner_only', '_no_passwords', '_no_printing', '_no_copying',
                                           '_no_changing', '_no_annotating', '_word_0', '_long_passwords',
                                           '_level_1.5', '_level_raised')])

RED, BLUE, GREEN, BLACK, WHITE = (255, 0, 0), (0, 0, 255), (0, 160, 0), (0, 0, 0), (255, 255, 255)
# (x, y) in device pixels of the 200 x 200 page, and the colour expected there.
PROBES = [
    ((35, 35), RED), ((12, 12), RED), ((8, 35), WHITE), ((62, 35), WHITE),  # filled square 10..60
    ((140, 20), BLUE), ((140, 17), BLUE), ((140, 11), WHITE), ((140, 29), WHITE),  # line width 8 at y 20
    ((50, 140), GREEN), ((22, 102), GREEN), ((10, 140), WHITE), ((50, 95), WHITE),  # clip 20..80 x 100..180
    ((90, 140), WHITE), ((50, 185), WHITE),
    ((150, 130), BLACK), ((125, 130), BLACK), ((122, 102), WHITE),  # disc in 120..180 x 100..160
]


def pixel(image, x, y):
    width, _, pixels = image
    i = (y * width + x) * 3
    return tuple(pixels[i:i + 3])


def close(a, b):
    return all(abs(p - q) <= 40 for p, q in zip(a, b))


def main(folder, locales):
    failures = compare_files(folder, ['%s/%s.pdf%s' % (locale, name, ext) for locale in locales
                                      for name, ext in [(d, '') for d in DOCUMENTS] +
                                      [(e, x) for e in ENCRYPTED for x in ('', '.expect')]] +
                             ['%s/%s.outline' % (locale, name) for locale in locales for name in OUTLINES])
    pdfs = []
    for root, _, files in os.walk(folder):
        pdfs += [os.path.join(root, f) for f in sorted(files) if f.endswith('.pdf')]
    for path in pdfs:
        if os.path.exists(path + '.expect'):
            failures += check_encrypted(path)
        else:
            failures += check_pdf(path)
        if os.path.exists(path[:-4] + '.outline'):
            failures += check_outline(path, path[:-4] + '.outline')
    rendered = [p for p in pdfs if os.path.basename(p).startswith('render')]
    with tempfile.TemporaryDirectory() as tmp:
        for path in rendered:
            out = os.path.join(tmp, 'page')
            subprocess.run(['pdftoppm', '-r', '72', '-singlefile', path, out], check=True)
            image = read_ppm(out + '.ppm')
            if image[:2] != (200, 200):
                failures.append('%s renders as %dx%d' % (path, image[0], image[1]))
                continue
            for (x, y), want in PROBES:
                got = pixel(image, x, y)
                if not close(got, want):
                    failures.append('%s pixel (%d, %d) is %s, expected %s' % (path, x, y, got, want))
    for f in failures:
        print(f)
    print('%d PDFs checked, %d rendered, %d failures' % (len(pdfs), len(rendered), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2:]))
