"""Host check of the PDF the dispatcher's running service made from a printed job
(service_work_test.cpp): the folder holds exactly Dienstauftrag.pdf, which passes the shared checks
(qpdf, Ghostscript, mutool; ../handler/pdf_host_check.py) and holds the job as written
(jobfile/play_fixture.h): pdfinfo counts its two drawn pages and the blank one, each on the job's
paper of 4960 x 7016 dots at 600 dpi, A4 (595 x 842 points); pdftotext finds the text runs of the
first page ("Hallo", "Welt", "Ende"), the one of the second ("Seite") and nothing on the blank one.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'handler'))
import pdf_host_check  # noqa: E402

PAGE_TEXTS = ['HalloWeltEnde', 'Seite', '']  # without white space: pdftotext may split a run or join two


def check(path):
    failures = pdf_host_check.check_pdf(path)
    info = subprocess.run(['pdfinfo', '-f', '1', '-l', '99', path], capture_output=True, text=True).stdout
    pages = re.search(r'^Pages:\s+(\d+)$', info, re.M)
    if not pages or int(pages.group(1)) != len(PAGE_TEXTS):
        failures.append('%s: pdfinfo counts %s pages, expected %d' % (path, pages and pages.group(1), len(PAGE_TEXTS)))
    sizes = re.findall(r'^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
    for n, (width, height) in enumerate(sizes, 1):
        if round(float(width)) != 595 or round(float(height)) != 842:
            failures.append('%s: page %d is %s x %s points, expected A4 (595 x 842)' % (path, n, width, height))
    if len(sizes) != len(PAGE_TEXTS):
        failures.append('%s: pdfinfo gives %d page sizes' % (path, len(sizes)))
    for n, expected in enumerate(PAGE_TEXTS, 1):
        r = subprocess.run(['pdftotext', '-enc', 'UTF-8', '-f', str(n), '-l', str(n), path, '-'],
                           capture_output=True, text=True)
        got = re.sub(r'\s+', '', r.stdout)
        if r.returncode != 0 or got != expected:
            failures.append('%s: pdftotext (rc %d) reads %r on page %d, expected %r' % (path, r.returncode, got, n, expected))
    return failures


if __name__ == '__main__':
    sys.exit(pdf_host_check.main(sys.argv[1], ['Dienstauftrag.pdf'], check))
