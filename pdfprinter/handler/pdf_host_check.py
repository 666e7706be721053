"""The outside tools every PDF the tests write must satisfy, shared by the host checks.

`qpdf --check` without warnings, Ghostscript (`gs -sDEVICE=nullpage`) interpreting every page
without an error or warning line, and `mutool info` reading the document without one. Rendering
helpers: pdftoppm at a given resolution into a PPM read back as (width, height, pixels). The checks
hold the files a test left against the set they expect (tests/output_files.py).
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests'))
from output_files import compare_files  # noqa: E402


def _problem_lines(text):
    return [line for line in text.splitlines()
            if any(word in line.lower() for word in ('error', 'warning'))]


def mutool_password(password):
    """The form in which mutool takes a password of the ANSI code page."""
    return password.decode('cp1252').encode('utf-8')


def check_pdf(path, password=None):
    """A list of failure texts for one PDF (empty when all three tools accept it); an encrypted one
    is opened with the password, the bytes of the ANSI code page that the PDF printer takes.

    mutool takes a password as UTF-8 text, which it turns into those bytes again; Ghostscript 10.0
    opens no document with a password beyond ASCII (not even one that qpdf encrypted), so it reads
    such a document only through the other tools here."""
    failures = []
    given = password is not None
    r = subprocess.run(['qpdf'] + ([b'--password=' + password] if given else []) + ['--check', path],
                       capture_output=True, text=True, errors='replace')
    if r.returncode != 0 or 'WARNING' in r.stdout + r.stderr or 'No syntax or stream encoding errors' not in r.stdout:
        failures.append('qpdf --check %s: rc %d\n%s%s' % (path, r.returncode, r.stdout, r.stderr))
    if not given or password.isascii():
        r = subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=nullpage'] +
                           ([b'-sPDFPassword=' + password] if given else []) + [path],
                           capture_output=True, text=True, errors='replace')
        problems = _problem_lines(r.stdout + r.stderr)
        if r.returncode != 0 or problems:
            failures.append('gs %s: rc %d\n%s' % (path, r.returncode, '\n'.join(problems)))
    r = subprocess.run(['mutool', 'info'] + (['-p', mutool_password(password)] if given else []) + [path],
                       capture_output=True, text=True, errors='replace')
    problems = _problem_lines(r.stderr)
    if r.returncode != 0 or problems:
        failures.append('mutool info %s: rc %d\n%s' % (path, r.returncode, '\n'.join(problems)))
    return failures


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b'P6', path
    return int(fields[1]), int(fields[2]), fields[4]


def render_pages(path, dpi):
    """Every page of a PDF rendered by pdftoppm at dpi: a list of (width, height, pixels)."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(['pdftoppm', '-r', str(dpi), path, os.path.join(tmp, 'page')], check=True)
        return [read_ppm(os.path.join(tmp, name)) for name in sorted(os.listdir(tmp))]


def main(folder, expected, check=check_pdf):
    """Checks every PDF below the folder, which must hold exactly the expected files (paths below it),
    with the check given (a list of failure texts for one path)."""
    pdfs = [os.path.join(root, f) for root, _, files in os.walk(folder) for f in sorted(files) if f.endswith('.pdf')]
    failures = compare_files(folder, expected)
    for path in pdfs:
        failures += check(path)
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2:]))
