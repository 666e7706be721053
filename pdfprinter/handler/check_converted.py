#!/usr/bin/env python3
"""Checks the PDFs that pdf_converter_test leaves behind with tools we did not write.

Every PDF must satisfy qpdf, Ghostscript and mutool (pdf_host_check.py). The pages of drawn.pdf
and drawing.pdf (the reader library's own test pages) are rendered with pdftoppm at 100 dpi and
compared with the reader library's drawing of the same job file at 100 dpi page by page
(NAME-N.ppm): of the pixels that hold ink in either picture, only a small share may differ by more
than a quarter of the colour range within one pixel, which leaves room for the renderers' different
edge pixels but not for a missing or misplaced shape, clip, fill, text run or picture; BY_DESIGN
says where the two differ by design. Pages of text are compared in blocks of pixels, as
check_converted_text.py does. The subfolder damaged holds the PDFs of damaged job files that converted,
named in its lists (converted.txt, font-cycles.txt); they too must satisfy the three tools. The
folder holds exactly the files of EXPECTED and those.
Usage: check_converted.py <folder>
"""
import os
import sys

import check_converted_text
from pdf_host_check import check_pdf, compare_files, read_ppm, render_pages

DPI = 150  # a pixel a device unit of the test's jobs
# The lists of the damaged job files' PDFs, each written by one test.
DAMAGED_LISTS = ('converted.txt', 'font-cycles.txt')
PLAYBACK_DPI = 100  # the reader library's drawing of the pages
LIMIT = 0.05  # share of ink pixels that may differ
# The PDFs compared with the library's drawing, with their number of pages.
DRAWN = {'drawn': 4, 'drawing': 8}
# Where the library's drawing and the PDF differ by design (pixels at 100 dpi, left out):
#  drawn page 2, the dashed lines: the PDF dashes 10 units a bit of the pattern byte, the library
#    makes the byte a pen style of the device (0x03 PS_DASH, 0x55 PS_DOT), whose dashes follow
#    the pen's width.
#  drawing page 3, the PATINVERT blit: the library inverts, the PDF (which cannot invert) paints
#    the brush.
#  drawing page 7, the 8-bit picture ANDed onto a fill: the PDF copies the picture.
BY_DESIGN = {('drawn', 2): [(0, 300, 400, 380)], ('drawing', 3): [(198, 198, 502, 302)],
             ('drawing', 7): [(318, 318, 542, 542)]}
# Pages of text, compared in blocks as check_converted_text.py compares them: the renderers
# anti-alias glyph edges differently.
TEXT_PAGES = {('drawing', 6)}
# What the test leaves: job files, their PDFs and the reader library's drawing of the drawn pages.
EXPECTED = (['%s.%s' % (stem, ext) for stem in ('all_deleted', 'blit_multiply', 'blit_multiply_13', 'blit_nothing',
                                                'clips', 'drawing', 'drawn', 'pens') for ext in ('qf', 'pdf')] +
            ['%s-%d.ppm' % (stem, n) for stem, pages in DRAWN.items() for n in range(1, pages + 1)] +
            ['small.qf', 'replaced_table.pdf'])


def near(p, colour, limit=64):
    return max(abs(p[i] - colour[i]) for i in range(3)) <= limit


def compare(rendered, played, skip=(), both=True):
    """Share of ink pixels whose colour is not found within one pixel on the other picture (the
    renderers place edges, anti-aliased or not, a pixel apart, which is no fault), and the ink
    pixels; the rectangles of skip (x0, y0, x1, y1) are left out. With both False a pixel matches
    when either picture's colour is found on the other: pictures scaled up are smoothed by pdftoppm
    and not by GDI, whose edge pixels hold colours that neither picture has beside the other."""
    (w, h, a), (w2, h2, b) = rendered, played
    if (w, h) != (w2, h2):
        return 'size %dx%d, drawn by the library %dx%d' % (w, h, w2, h2), 0, 0
    ink = differ = 0
    for y in range(h):
        for x in range(w):
            if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in skip):
                continue
            i = (y * w + x) * 3
            p, q = a[i:i + 3], b[i:i + 3]
            if p == b'\xff\xff\xff' and q == b'\xff\xff\xff':
                continue
            ink += 1
            if near(p, q):
                continue
            # Each picture's colour must lie within one pixel on the other picture.
            found_p = found_q = False
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < w and 0 <= yy < h:
                        j = (yy * w + xx) * 3
                        found_p = found_p or near(p, b[j:j + 3])
                        found_q = found_q or near(q, a[j:j + 3])
            differ += not ((found_p and found_q) if both else (found_p or found_q))
    return None, (differ / ink if ink else 0.0), ink


def main(folder):
    damaged, lists = [], []
    for list_name in DAMAGED_LISTS:
        listed = os.path.join(folder, 'damaged', list_name)
        lists.append('damaged/' + list_name)
        if os.path.exists(listed):
            with open(listed) as f:
                damaged += ['damaged/' + line.strip() for line in f if line.strip()]
    failures = compare_files(folder, list(EXPECTED) + lists + damaged)
    pdfs = sorted(f for f in os.listdir(folder) if f.endswith('.pdf')) + damaged
    for name in pdfs:
        failures += check_pdf(os.path.join(folder, name))
    for stem, count in DRAWN.items():
        drawn = os.path.join(folder, stem + '.pdf')
        if not os.path.exists(drawn):
            failures.append('%s.pdf is missing' % stem)
            continue
        pages = render_pages(drawn, PLAYBACK_DPI)
        if len(pages) != count:
            failures.append('%s.pdf has %d pages, expected %d' % (stem, len(pages), count))
        for n, page in enumerate(pages, 1):
            ppm = os.path.join(folder, '%s-%d.ppm' % (stem, n))
            if not os.path.exists(ppm):
                failures.append('%s is missing' % ppm)
                continue
            if (stem, n) in TEXT_PAGES:
                result = check_converted_text.compare(page, read_ppm(ppm))
            else:
                result = compare(page, read_ppm(ppm), BY_DESIGN.get((stem, n), ()))
            if result[0]:
                failures.append('%s page %d: %s' % (stem, n, result[0]))
                continue
            share, ink = result[1], result[2]
            print('%s page %d: %d inked pixels or blocks, %.2f%% differ' % (stem, n, ink, 100 * share))
            if share > LIMIT:
                failures.append('%s page %d differs from the library\'s drawing in %.2f%% of the ink' % (stem, n, 100 * share))
            # drawn.pdf's last page is blank.
            if (stem, n) != ('drawn', 4) and ink < (300 if (stem, n) in TEXT_PAGES else 1000):
                failures.append('%s page %d holds almost no ink' % (stem, n))
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
