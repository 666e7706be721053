#!/usr/bin/env python3
"""Checks the PDF that printing_chain_test had the package's printer write, with tools we did not write.

The PDF passes `qpdf --check`, Ghostscript and `mutool info` (pdf_host_check.py); pdfinfo counts the
three pages the test printed, each of the package's default paper (A4: 595 x 842 points); pdftotext
finds the texts of the text page on page 2 and none on the drawing pages. The folder holds that PDF
and nothing else.
Usage: check_chain_pdf.py <folder holding Kettentest.pdf>
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'handler'))
from pdf_host_check import check_pdf, compare_files  # noqa: E402

A4 = (595.28, 841.89)
TEXTS = ['Grüße', 'ÄÖÜ äöü ß', 'Maße', 'Höhe', 'Zwölf Boxkämpfer jagen Eva', 'Ende']


def page_text(path, page):
    return subprocess.run(['pdftotext', '-enc', 'UTF-8', '-f', str(page), '-l', str(page), path, '-'],
                          capture_output=True, text=True, check=True).stdout


def main(folder):
    path = os.path.join(folder, 'Kettentest.pdf')
    if not os.path.exists(path):
        print('no PDF at %s' % path)
        return 1
    failures = compare_files(folder, ['Kettentest.pdf']) + check_pdf(path)
    info = subprocess.run(['pdfinfo', '-f', '1', '-l', '99', path], capture_output=True, text=True).stdout
    pages = re.search(r'^Pages:\s+(\d+)', info, re.M)
    if not pages or int(pages.group(1)) != 3:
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
    for f in failures:
        print(f)
    print('%s: %d failures' % (path, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
