#!/usr/bin/env python3
"""Checks the PDFs that pdf_converter_test leaves behind with tools we did not write.

Every PDF must satisfy qpdf, Ghostscript and mutool (pdf_host_check.py). The pages of drawn.pdf
are rendered with pdftoppm at the job's 150 dpi (one pixel per device unit) and compared with the
GDI playback of the same job file page by page (drawn-N.ppm): of the pixels that hold ink in
either picture, only a small share may differ by more than a quarter of the colour range, which
leaves room for the renderers' different edge pixels but not for a missing or misplaced shape,
clip, dash or fill. The subfolder damaged holds the PDFs of damaged job files that converted,
named in its converted.txt; they too must satisfy the three tools. The folder holds exactly the
files of EXPECTED and those.
Usage: check_converted.py <folder>
"""
import os
import sys

from pdf_host_check import check_pdf, compare_files, read_ppm, render_pages

DPI = 150
LIMIT = 0.05  # share of ink pixels that may differ
# What the test leaves: job files, their PDFs and the GDI playback of the drawn pages.
EXPECTED = (['%s.%s' % (stem, ext) for stem in ('all_deleted', 'blit_multiply', 'blit_multiply_13', 'blit_nothing',
                                                'clips', 'drawn', 'pens') for ext in ('qf', 'pdf')] +
            ['drawn-%d.ppm' % n for n in range(1, 5)] + ['small.qf', 'replaced_table.pdf'])


def compare(rendered, played):
    (w1, h1, a), (w2, h2, b) = rendered, played
    if (w1, h1) != (w2, h2):
        return 'size %dx%d, GDI %dx%d' % (w1, h1, w2, h2), 0, 0
    ink = differ = 0
    for i in range(0, w1 * h1 * 3, 3):
        p, q = a[i:i + 3], b[i:i + 3]
        if p != b'\xff\xff\xff' or q != b'\xff\xff\xff':
            ink += 1
            if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 64:
                differ += 1
    return None, (differ / ink if ink else 0.0), ink


def main(folder):
    listed = os.path.join(folder, 'damaged', 'converted.txt')
    damaged = []
    if os.path.exists(listed):
        with open(listed) as f:
            damaged = ['damaged/' + line.strip() for line in f if line.strip()]
    failures = compare_files(folder, list(EXPECTED) + ['damaged/converted.txt'] + damaged)
    pdfs = sorted(f for f in os.listdir(folder) if f.endswith('.pdf')) + damaged
    for name in pdfs:
        failures += check_pdf(os.path.join(folder, name))
    drawn = os.path.join(folder, 'drawn.pdf')
    if not os.path.exists(drawn):
        failures.append('drawn.pdf is missing')
    else:
        pages = render_pages(drawn, DPI)
        if len(pages) != 4:
            failures.append('drawn.pdf has %d pages, expected 4' % len(pages))
        for n, page in enumerate(pages, 1):
            ppm = os.path.join(folder, 'drawn-%d.ppm' % n)
            if not os.path.exists(ppm):
                failures.append('%s is missing' % ppm)
                continue
            result = compare(page, read_ppm(ppm))
            if result[0]:
                failures.append('page %d: %s' % (n, result[0]))
                continue
            share, ink = result[1], result[2]
            print('page %d: %d ink pixels, %.2f%% differ' % (n, ink, 100 * share))
            if share > LIMIT:
                failures.append('page %d differs from its GDI playback in %.2f%% of the ink' % (n, 100 * share))
            if n < 4 and ink < 1000:
                failures.append('page %d holds almost no ink' % n)
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
