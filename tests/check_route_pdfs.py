#!/usr/bin/env python3
"""Compares the PDFs print_routes_test printed of one document through the stand-in spooler's two
routes, with tools we did not write.

Each PDF passes qpdf, Ghostscript and mutool (pdf_host_check.py); the user route's PDFs (route_user
with the variable unset, route_named_user with it naming the user route) and the kernel route's
(route_kernel) have as many pages, the same text by pdftotext, and pages that pdftoppm renders
alike: the routes draw with one driver's sources, so a page may differ in few pixels at most.
Usage: check_route_pdfs.py <folder holding the PDFs>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'pdfprinter', 'handler'))
from pdf_host_check import check_pdf, compare_files, render_pages  # noqa: E402

NAMES = ['route_user.pdf', 'route_named_user.pdf', 'route_kernel.pdf']
DPI = 72
# The share of a page's pixels that may differ between the routes.
LIMIT = 0.001


def text(path):
    return subprocess.run(['pdftotext', '-enc', 'UTF-8', path, '-'], capture_output=True, text=True,
                          check=True).stdout


def differing_share(a, b):
    """The share of pixels whose colour differs between two renderings of one size; 1 when the sizes differ."""
    if a[:2] != b[:2]:
        return 1.0
    pixels = a[2]
    other = b[2]
    n = a[0] * a[1]
    differ = sum(1 for i in range(0, 3 * n, 3) if pixels[i:i + 3] != other[i:i + 3])
    return differ / n


def main(folder):
    failures = compare_files(folder, NAMES)
    paths = [os.path.join(folder, name) for name in NAMES]
    if not failures:
        for path in paths:
            failures += check_pdf(path)
        reference = paths[0]
        ref_text = text(reference)
        ref_pages = render_pages(reference, DPI)
        if not ref_text.strip():
            failures.append('%s: no text' % reference)
        for path in paths[1:]:
            if text(path) != ref_text:
                failures.append('%s: its text differs from %s' % (path, reference))
            pages = render_pages(path, DPI)
            if len(pages) != len(ref_pages):
                failures.append('%s: %d pages, %s has %d' % (path, len(pages), reference, len(ref_pages)))
                continue
            for number, (page, ref) in enumerate(zip(pages, ref_pages), 1):
                share = differing_share(page, ref)
                if share > LIMIT:
                    failures.append('%s: page %d differs in %.2f%% of its pixels' % (path, number, 100 * share))
    for f in failures:
        print(f)
    print('%d PDFs compared, %d failures' % (len(NAMES), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
