#!/usr/bin/env python3
"""Checks the PDFs that pdf_image_test leaves behind with tools we did not write.

Every PDF must satisfy qpdf, Ghostscript and mutool (pdf_host_check.py). Beside each PDF,
<name>.expect says what it must hold:
  image W H COLOR BPC ENC      the images in order of first use, as pdfimages -list shows them
                               (objects once; inline images, which pdfimages does not tell
                               apart, only the first); a picture with a mask object is followed
                               by its mask, each time
  barcode PAGE TEXT            zbarimg reads the Code 39 symbol TEXT from the rendered page
  colours PAGE X0 Y0 X1 Y1 A B the rendered region (150 dpi) shows both colours (hex RGB)
  only PAGE X0 Y0 X1 Y1 A...   every pixel of the rendered region is one of the colours
Pages with the reader library's drawing (<stem>-N.ppm, a pixel a device unit: pictures scaled
down are sampled differently by each renderer) are compared with their rendering at 150 dpi as
check_converted.py compares its pages. An image used on several pages must be one object. The folder holds exactly the files of
EXPECTED.
Usage: check_images.py <folder>
"""
import os
import subprocess
import sys

from check_converted import DPI, LIMIT, compare, near
from pdf_host_check import check_pdf, compare_files, read_ppm, render_pages

# What the test leaves: the PDFs with what each must hold, job files, the library's drawing of pages.
EXPECTED = (['%s.pdf%s' % (n, ext) for n in ['brushed', 'brushes', 'masked', 'pictures', 'pictures-100dpi',
                                             'pictures-100dpi-q20', 'pictures-100dpi-uncapped', 'pictures-150dpi',
                                             'pictures-old-driver', 'uncoloured', 'xormask'] +
             ['jpeg-codec-%d%s' % (c, lowered) for c in (1, 2, 3) for lowered in ('', '-150dpi')]
             for ext in ('', '.expect')] +
            ['jpeg-codec-%d.qf' % c for c in (1, 2, 3)] + ['jpeg-codec-%d-1.ppm' % c for c in (1, 2)] +
            ['xorpattern.pdf', 'pictures-uncached.pdf'] +
            ['%s.qf' % n for n in ('brushed', 'brushes', 'pictures', 'pictures-old-driver', 'xormask', 'xorpattern')] +
            ['pictures-%d.ppm' % n for n in range(1, 5)] + ['xormask-%d.ppm' % n for n in range(1, 3)])


def list_images(pdf):
    """Rows of pdfimages -list: (page, type, width, height, color, bpc, enc, object)."""
    out = subprocess.run(['pdfimages', '-list', pdf], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines()[2:]:
        f = line.split()
        if len(f) >= 12:
            rows.append((int(f[0]), f[2], f[3], f[4], f[5], f[7], f[8], f[10]))
    return rows


def check_images(pdf, expected):
    failures = []
    rows = list_images(pdf)
    objects, seen = [], set()
    pages_of = {}
    for page, kind, w, h, color, bpc, enc, obj in rows:
        pages_of.setdefault(obj, set()).add(page)
        # pdfimages names a mask by the object of the picture it masks.
        if (obj, kind) not in seen:
            seen.add((obj, kind))
            objects.append(' '.join((w, h, color, bpc, enc)))
    if objects != expected:
        failures.append('%s: images %s, expected %s' % (pdf, objects, expected))
    repeated = [o for o, p in pages_of.items() if len(p) > 1]
    print('%s: %d image objects, %d used on several pages' % (os.path.basename(pdf), len(objects), len(repeated)))
    return failures


def check_barcode(pdf, page, text):
    with subprocess.Popen(['pdftoppm', '-r', str(DPI), '-f', page, '-l', page, '-png', pdf],
                          stdout=subprocess.PIPE) as render:
        png = render.stdout.read()
    result = subprocess.run(['zbarimg', '--quiet', '--raw', '-'], input=png, capture_output=True)
    found = result.stdout.decode('latin-1').split()
    print('%s page %s: zbarimg reads %s' % (os.path.basename(pdf), page, found))
    return [] if text in found else ['%s page %s: zbarimg read %s, expected %s' % (pdf, page, found, text)]


def check_colours(pages, page, box, colours):
    w, h, data = pages[page - 1]
    x0, y0, x1, y1 = box
    wanted = [bytes.fromhex(c) for c in colours]
    counts = [0] * len(wanted)
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * w + x) * 3
            p = data[i:i + 3]
            for k, c in enumerate(wanted):
                if near(p, c):
                    counts[k] += 1
    area = (x1 - x0) * (y1 - y0)
    if min(counts) < area // 50:
        return ['page %d %s: colour counts %s of %d pixels for %s' % (page, box, counts, area, colours)]
    return []


def check_only(pages, page, box, colours):
    w, h, data = pages[page - 1]
    x0, y0, x1, y1 = box
    wanted = [bytes.fromhex(c) for c in colours]
    stray = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * w + x) * 3
            p = data[i:i + 3]
            if not any(near(p, c) for c in wanted):
                stray.append((x, y, p.hex()))
    if stray:
        return ['page %d %s: %d pixels not %s, first %s' % (page, box, len(stray), colours, stray[0])]
    return []


def main(folder):
    failures = compare_files(folder, EXPECTED)
    pdfs = sorted(f for f in os.listdir(folder) if f.endswith('.pdf'))
    for name in pdfs:
        path = os.path.join(folder, name)
        failures += check_pdf(path)
        lines = []
        if os.path.exists(path + '.expect'):
            with open(path + '.expect') as f:
                lines = [l.split() for l in f if l.strip()]
        images = [' '.join(l[1:]) for l in lines if l[0] == 'image']
        if images:
            failures += check_images(path, images)
        pages = None
        for l in lines:
            if l[0] == 'barcode':
                failures += check_barcode(path, l[1], l[2])
            elif l[0] in ('colours', 'only'):
                pages = pages or render_pages(path, DPI)
                check = check_colours if l[0] == 'colours' else check_only
                failures += check(pages, int(l[1]), tuple(int(v) for v in l[2:6]), l[6:])
        stem = name[:-4]
        if os.path.exists(os.path.join(folder, stem + '-1.ppm')):
            pages = pages or render_pages(path, DPI)
            for n, page in enumerate(pages, 1):
                ppm = os.path.join(folder, '%s-%d.ppm' % (stem, n))
                if not os.path.exists(ppm):
                    failures.append('%s is missing' % ppm)
                    continue
                result = compare(page, read_ppm(ppm), both=False)
                if result[0]:
                    failures.append('%s page %d: %s' % (name, n, result[0]))
                    continue
                print('%s page %d: %d ink pixels, %.2f%% differ' % (name, n, result[2], 100 * result[1]))
                if result[1] > LIMIT:
                    failures.append('%s page %d differs from the library\'s drawing in %.2f%% of the ink' %
                                    (name, n, 100 * result[1]))
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
