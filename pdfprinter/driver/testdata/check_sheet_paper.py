#!/usr/bin/env python3
"""Checks the PDFs that printing_chain_test printed after choosing a paper in the printer's sheet.

Papierwahl.pdf followed A5 landscape chosen on the Setup page, "Eigenes Papier.pdf" a paper of
100 x 150 millimetres made in the custom paper dialog, upright. Each passes `qpdf --check`,
Ghostscript and `mutool info` (pdf_host_check.py), and pdfinfo gives its one page that size in
points (within one point).
Usage: check_sheet_paper.py <folder>
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'handler'))
from pdf_host_check import check_pdf  # noqa: E402

MM = 72 / 25.4
EXPECTED = {
    'Papierwahl.pdf': (210 * MM, 148 * MM),
    'Eigenes Papier.pdf': (100 * MM, 150 * MM),
}


def main(folder):
    failures = []
    for name, (width, height) in EXPECTED.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            failures.append('%s is missing' % path)
            continue
        failures += check_pdf(path)
        info = subprocess.run(['pdfinfo', '-f', '1', '-l', '9', path], capture_output=True, text=True).stdout
        sizes = re.findall(r'^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
        if len(sizes) != 1:
            failures.append('%s: pages %r' % (name, sizes))
        for w, h in sizes:
            print('%s: %s x %s points, expected %.2f x %.2f' % (name, w, h, width, height))
            if abs(float(w) - width) > 1 or abs(float(h) - height) > 1:
                failures.append('%s is %s x %s points, not %.2f x %.2f' % (name, w, h, width, height))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
