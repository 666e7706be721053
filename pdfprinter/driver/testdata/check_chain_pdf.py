#!/usr/bin/env python3
"""Checks the PDF that printing_chain_test had the package's printer write, with tools we did not write.

The PDF passes `qpdf --check`, Ghostscript and `mutool info` (pdf_host_check.py); pdfinfo counts the
three pages the test printed and the text pages after them, each of the package's default paper
(A4: 595 x 842 points); pdftotext finds the texts of the text page on page 2 and none on the drawing
pages. The text pages (text_pages.txt: the device's resolution and where its pixels start on the
sheet, then each page's number and name) hold their words, turned ones included, in pdftotext's
reading of the page's content in order; and each, rendered by pdftoppm at the device's resolution
without smoothing, matches GDI's drawing of the page (NAME.bmp) where the device put it: a pixel
counts as differing where no pixel of the other rendering a pixel or less away has its colour, for
the two renderers place a glyph's edges a pixel apart here and there. The folder holds the PDF, the
list and the drawings, and nothing else.
Usage: check_chain_pdf.py <folder holding Kettentest.pdf>
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'handler'))
from pdf_host_check import check_pdf, compare_files, read_ppm  # noqa: E402

A4 = (595.28, 841.89)
TEXTS = ['Grüße', 'ÄÖÜ äöü ß', 'Maße', 'Höhe', 'Zwölf Boxkämpfer jagen Eva', 'Ende']
DRAWN = 3  # the pages before the text pages
# The words of each text page (blanks between letters do not count).
WORDS = {
    'text_turned': ['DreißigGrad', 'Senkrecht', 'Abwärts'],
    'text_lined': ['Unterstrichen', 'Durchgestrichen', 'Beides', 'Weitersofort', 'links', 'nach', 'Strich'],
    'text_lined_world_turn': ['Unterstrichen', 'Durchgestrichen', 'Beides', 'Weitersofort', 'links', 'nach', 'Strich'],
    'text_spaced_lometric': ['Gesperrt', 'Zusammengezogen', 'Treppe', 'VonGDIgesetzt'],
}
WIDTH, HEIGHT = 300, 450  # of the drawings
# The share of the drawing's ink that may differ. Poppler rasterises the turned glyphs of the PDF's
# font a pixel fuller than Wine does (measured: up to 6.2% of a page of turned text; strings left
# unturned differ by more than the whole ink, missing underlines and strike-outs by 9.7% of it).
LIMIT = 0.08


def page_text(path, page, raw=False):
    return subprocess.run(['pdftotext', '-enc', 'UTF-8'] + (['-raw'] if raw else []) +
                          ['-f', str(page), '-l', str(page), path, '-'],
                          capture_output=True, text=True, check=True).stdout


def read_bmp(path):
    """A 32-bit BMP whose rows run from the top, as (width, height, RGB bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height = struct.unpack_from('<ii', data, 18)
    height = abs(height)
    pixels = bytearray()
    for i in range(width * height):
        b, g, r = data[offset + 4 * i:offset + 4 * i + 3]
        pixels += bytes((r, g, b))
    return width, height, bytes(pixels)


def rendered(path, page, resolution, x, y):
    """The page's region of the drawing's size from (x, y) pixels on, at the device's resolution."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'page')
        subprocess.run(['pdftoppm', '-r', str(resolution), '-f', str(page), '-l', str(page), '-x', str(x), '-y',
                        str(y), '-W', str(WIDTH), '-H', str(HEIGHT), '-aa', 'no', '-aaVector', 'no', '-singlefile',
                        path, out], check=True)
        return read_ppm(out + '.ppm')


def differing(drawn, pdf, reach=1):
    """The drawing's ink pixels, and the pixels of either that the other lacks within reach."""
    (w, h, a), (w2, h2, b) = drawn, pdf
    if (w, h) != (w2, h2):
        return 0, w * h

    def found(have, other, x, y):
        at = 3 * (y * w + x)
        p = have[at:at + 3]
        for v in range(max(0, y - reach), min(h, y + reach + 1)):
            for u in range(max(0, x - reach), min(w, x + reach + 1)):
                q = other[3 * (v * w + u):3 * (v * w + u) + 3]
                if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) <= 64:
                    return True
        return False

    ink = differ = 0
    for y in range(h):
        for x in range(w):
            at = 3 * (y * w + x)
            if a[at:at + 3] != b'\xff\xff\xff':
                ink += 1
            if a[at:at + 3] != b[at:at + 3] and (not found(a, b, x, y) or not found(b, a, x, y)):
                differ += 1
    return ink, differ


def main(folder):
    path = os.path.join(folder, 'Kettentest.pdf')
    listed = os.path.join(folder, 'text_pages.txt')
    if not os.path.exists(path) or not os.path.exists(listed):
        print('no PDF or no list of text pages in %s' % folder)
        return 1
    with open(listed) as f:
        head, *lines = [line.split() for line in f if line.strip()]
    resolution, offset = int(head[1]), (int(head[3]), int(head[4]))
    text_pages = [(int(n), name) for n, name in lines]
    # The office program's pages printed beside it are check_office_pages.py's.
    failures = compare_files(folder, ['Kettentest.pdf', 'text_pages.txt', 'Bueroseiten.pdf', 'office_pages.txt'] +
                             [name + '.bmp' for _, name in text_pages])
    failures += check_pdf(path)
    if sorted(name for _, name in text_pages) != sorted(WORDS):
        failures.append('text pages %r, expected %r' % (text_pages, sorted(WORDS)))
    info = subprocess.run(['pdfinfo', '-f', '1', '-l', '99', path], capture_output=True, text=True).stdout
    pages = re.search(r'^Pages:\s+(\d+)', info, re.M)
    if not pages or int(pages.group(1)) != DRAWN + len(text_pages):
        failures.append('pages: %s' % (pages.group(1) if pages else info))
    sizes = re.findall(r'^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
    for n, (w, h) in enumerate(sizes, 1):
        if abs(float(w) - A4[0]) > 1 or abs(float(h) - A4[1]) > 1:
            failures.append('page %d is %s x %s points, not A4' % (n, w, h))
    text = page_text(path, 2)
    for t in TEXTS:
        if t not in text:
            failures.append('page 2 lacks %r; it reads %r' % (t, text))
    for n in (1, 3):
        if page_text(path, n).strip():
            failures.append('page %d has text: %r' % (n, page_text(path, n)))
    for n, name in text_pages:
        read = ''.join(page_text(path, n, raw=True).split())
        for word in WORDS.get(name, []):
            if word not in read:
                failures.append('page %d (%s) lacks %r; it reads %r' % (n, name, word, read))
        ink, differ = differing(read_bmp(os.path.join(folder, name + '.bmp')), rendered(path, n, resolution, *offset))
        print('page %d (%s): %d ink pixels drawn by GDI, %d differ (%.2f%%)' %
              (n, name, ink, differ, 100.0 * differ / ink if ink else 100))
        if not ink or differ > LIMIT * ink:
            failures.append('page %d (%s) differs from GDI\'s drawing in %d of %d ink pixels' % (n, name, differ, ink))
    for f in failures:
        print(f)
    print('%s: %d failures' % (path, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
