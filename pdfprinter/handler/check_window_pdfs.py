"""The PDFs the conversion window's tests kept or saved: each passes qpdf, Ghostscript and mutool
(pdf_host_check.py) and gives the text of its job files' pages through pdftotext. The screenshots
of the window lie beside them.

Usage: check_window_pdfs.py <window_pdfs folder>
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_host_check import check_pdf, main  # noqa: E402

EXPECTED = ['Kept.pdf', 'Gespeichert.pdf',
            'window_converting.bmp', 'window_finished.bmp', 'window_buttons.bmp', 'window_saved.bmp']
# Every page the test jobs draw carries these words.
WORDS = ['Hallo', 'Ende', 'Seite']


def check_window_pdf(path):
    failures = check_pdf(path)
    r = subprocess.run(['pdftotext', path, '-'], capture_output=True, text=True, errors='replace')
    if r.returncode != 0:
        failures.append('pdftotext %s: rc %d' % (path, r.returncode))
    for word in WORDS:
        if word not in r.stdout:
            failures.append('pdftotext %s: no "%s" in the text' % (path, word))
    return failures


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], EXPECTED, check_window_pdf))
