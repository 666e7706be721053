#!/usr/bin/env python3
"""Checks the office program's pages that printing_chain_test printed through the chain, against the
office program's own PDF of each page (testdata/office/NAME.pdf), with tools we did not write.

Bueroseiten.pdf passes `qpdf --check`, Ghostscript and `mutool info` (pdf_host_check.py); the list
(office_pages.txt) names each page: its number, the office page it shows and how it reached the
driver (played by a program, or as the engine's page). Each page, rendered by pdftoppm at 100 dpi,
differs from the office program's page rendered alike in at most LIMIT of the pixels that either
inks: a pixel differs where no pixel of the other rendering a pixel or less away has its colour
(the renderers place an edge a pixel apart here and there). pdftotext finds every word of the office
program's page on it, letter-spaced words whole; the lines that run at a slant or upwards read as
the office program's (mutool's lines); and the words of the serif face come in a serif font
(mutool's fonts of the characters).
Usage: check_office_pages.py <folder holding Bueroseiten.pdf> <folder of the office program's pages>
"""
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter
from xml.etree import ElementTree

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'handler'))
from pdf_host_check import check_pdf, read_ppm  # noqa: E402

DPI = 100
LIMIT = 0.05
# The office pages, and their words set in the serif face (the rest is set in a sans face).
SERIF = {
    'brief': None,  # every word
    'tabelle': (),
    'zeichnung': (),
    'extreme': ('Riesig',),
}


def render(path, page):
    """The page at DPI, its text smoothed and its shapes not: the office program's PDF strokes its thin
    rules where the metafile fills them, and pdftoppm sets a thin stroke on whole pixels."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'page')
        subprocess.run(['pdftoppm', '-r', str(DPI), '-aaVector', 'no', '-f', str(page), '-l', str(page),
                        '-singlefile', path, out], check=True)
        w, h, pixels = read_ppm(out + '.ppm')
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(h, w, 3).astype(numpy.int16)


def near(image, other):
    """Where a pixel of `image` has a pixel of `other` of its colour a pixel or less away."""
    h, w, _ = image.shape
    padded = numpy.pad(other, ((1, 1), (1, 1), (0, 0)), constant_values=255)
    found = numpy.zeros((h, w), dtype=bool)
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            shifted = padded[dy:dy + h, dx:dx + w]
            found |= numpy.abs(image - shifted).max(axis=2) <= 64
    return found


def difference(printed, office):
    """The share of the pixels inked in either rendering that differ, and how many are inked."""
    if printed.shape != office.shape:
        return 1.0, 0
    ink = (printed.min(axis=2) < 224) | (office.min(axis=2) < 224)
    differ = ink & ~(near(printed, office) & near(office, printed))
    inked = int(ink.sum())
    return (float(differ.sum()) / inked if inked else 1.0), inked


def stext(path, page):
    xml = subprocess.run(['mutool', 'draw', '-F', 'stext', '-o', '-', path, str(page)],
                         capture_output=True, text=True, check=True).stdout
    return ElementTree.fromstring(xml)


def turned_lines(path, page):
    """The text of each line that does not run across the page, its blanks left out, as mutool reads it."""
    return Counter(''.join(c.get('c') for c in line.iter('char') if not c.get('c').isspace())
                   for line in stext(path, page).iter('line') if line.get('dir') != '1 0')


def words(path, page, turned):
    """The page's words as pdftotext reads them, but for those of turned lines (pdftotext cuts a
    line that runs at a slant into pieces of its own choosing; the turned lines are compared whole)."""
    text = subprocess.run(['pdftotext', '-enc', 'UTF-8', '-f', str(page), '-l', str(page), path, '-'],
                          capture_output=True, text=True, check=True).stdout
    return Counter(w for w in text.split() if not any(w in line for line in turned))


def word_fonts(path, page):
    """Each word of the page with the fonts of its characters, as mutool reads them."""
    found = []
    for line in stext(path, page).iter('line'):
        word, fonts = '', set()
        for font in line.iter('font'):
            for char in font.iter('char'):
                c = char.get('c')
                if c.isspace():
                    if word:
                        found.append((word, fonts))
                    word, fonts = '', set()
                else:
                    word += c
                    fonts.add(font.get('name'))
        if word:
            found.append((word, fonts))
    return found


def main(folder, office):
    path = os.path.join(folder, 'Bueroseiten.pdf')
    listed = os.path.join(folder, 'office_pages.txt')
    if not os.path.exists(path) or not os.path.exists(listed):
        print('no PDF or no list of the office pages in %s' % folder)
        return 1
    failures = check_pdf(path)
    with open(listed) as f:
        pages = [line.split() for line in f if line.strip()]
    if sorted({name for _, name, _ in pages}) != sorted(SERIF) or len(pages) != 2 * len(SERIF):
        failures.append('pages %r, expected each of %r played and as a page' % (pages, sorted(SERIF)))
    for number, name, how in pages:
        number = int(number)
        reference = os.path.join(office, name + '.pdf')
        share, inked = difference(render(path, number), render(reference, 1))
        print('page %d (%s, %s): %d pixels inked, %.2f%% differ from the office program\'s PDF'
              % (number, name, how, inked, 100 * share))
        if share > LIMIT:
            failures.append('page %d (%s, %s) differs from the office program\'s PDF in %.2f%% of the inked pixels'
                            % (number, name, how, 100 * share))
        turned = turned_lines(reference, 1)
        if turned_lines(path, number) != turned:
            failures.append('page %d (%s, %s): the turned lines read %r, the office program\'s %r'
                            % (number, name, how, sorted(turned_lines(path, number)), sorted(turned)))
        missing = words(reference, 1, turned) - words(path, number, turned)
        if missing:
            failures.append('page %d (%s, %s): pdftotext does not find %r; it reads %r' %
                            (number, name, how, sorted(missing.elements()), sorted(words(path, number, turned).elements())))
        serif = SERIF[name]
        for word, fonts in word_fonts(path, number):
            wanted = serif is None or word in serif
            if wanted and not any(re.search('serif', f, re.I) and not re.search('sans', f, re.I) for f in fonts):
                failures.append('page %d (%s, %s): %r is set in %r, not in the serif face' % (number, name, how, word, sorted(fonts)))
    for f in failures:
        print(f)
    print('%s: %d failures' % (path, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
