#!/usr/bin/env python3
"""Compares what print_routes_test printed of one document through the stand-in spooler's two
routes, with tools we did not write.

The job files of the routes (jobs_user.qf, jobs_kernel.qf) are read whole by the independent dumper
(qfdump.py, written from the format description) and dump alike, but for what tells the builds
apart: the header's user-mode flag, which the user-mode build alone sets. The program's name in the
trailer is alike too: the kernel-mode build names the program its settings name, and the stand-in
has the printer's interface module complete them in the printing program, as a program's own
DocumentProperties call does.

Each PDF passes qpdf, Ghostscript and mutool (pdf_host_check.py); the user route's PDF (route_user,
QF_PRINT_ROUTE=user) and the kernel route's (route_kernel with the variable unset,
route_named_kernel with it naming the kernel route) have as many pages, the same text by pdftotext, and pages that pdftoppm renders
alike: the routes draw with one driver's sources, so a page may differ in few pixels at most.
Usage: check_route_pdfs.py <folder holding the PDFs>
"""
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'pdfprinter', 'handler'))
from pdf_host_check import check_pdf, compare_files, render_pages  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'pdfprinter', 'jobfile', 'tools'))
import qfdump  # noqa: E402

NAMES = ['route_user.pdf', 'route_kernel.pdf', 'route_named_kernel.pdf']
JOBS = ['jobs_user.qf', 'jobs_kernel.qf']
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


USER_MODE_FLAG = 0x40000000
APP_NAME = re.compile(r'^trailer at=\d+ type=24 ')
HEADER_WORD = re.compile(r'^header word=([0-9a-f]{8}) ')


def builds_apart(dump, user_mode):
    """The dump without the lines that tell the builds apart, and failure texts when they do not."""
    failures, lines = [], []
    for line in dump.splitlines():
        word = HEADER_WORD.match(line)
        if word:
            value = int(word.group(1), 16)
            if bool(value & USER_MODE_FLAG) != user_mode:
                failures.append('header word %08x: the user-mode flag is %s' % (value, 'missing' if user_mode else 'set'))
            line = line.replace(word.group(1), '%08x' % (value & ~USER_MODE_FLAG))
        lines.append(line)
    return lines, failures


def job_dumps(folder):
    """Failure texts, and the dumps of the job files that the dumper reads whole."""
    failures, dumps = [], []
    for name in JOBS:
        try:
            dumps.append(qfdump.dump(open(os.path.join(folder, name), 'rb').read()))
        except (qfdump.Bad, struct.error, StopIteration, IndexError) as e:
            failures.append('%s: not readable: %s' % (name, e))
    return failures, dumps


def main(folder):
    failures = compare_files(folder, NAMES + JOBS)
    if not failures:
        problems, dumps = job_dumps(folder)
        failures += problems
        if len(dumps) == 2:
            first, user_failures = builds_apart(dumps[0], True)
            second, kernel_failures = builds_apart(dumps[1], False)
            failures += user_failures + kernel_failures
            for dump, route in zip(dumps, ('user', 'kernel')):
                if not any(APP_NAME.match(line) for line in dump.splitlines()):
                    failures.append('the %s route names no program' % route)
        if len(dumps) == 2 and first != second:
            differing = [n for n in range(max(len(first), len(second)))
                         if n >= len(first) or n >= len(second) or first[n] != second[n]]
            failures.append('the job files dump differently from line %d on (%d lines differ)'
                            % (differing[0] + 1, len(differing)))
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
