#!/usr/bin/env python3
"""Reads the PDFs the Settings tab's test left: the one converted after the PDF level was set to
1.3 must say so in pdfinfo's version line and must open cleanly (qpdf --check).

Usage: check_tabs_settings.py <folder>
"""
import os
import subprocess
import sys

EXPECTED = {'level_13.pdf': '1.3'}


def main(folder):
    bad = []
    for name, version in EXPECTED.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            bad.append('%s is missing' % name)
            continue
        info = subprocess.run(['pdfinfo', path], capture_output=True, text=True)
        lines = dict(l.split(':', 1) for l in info.stdout.splitlines() if ':' in l)
        got = lines.get('PDF version', '').strip()
        if info.returncode != 0 or got != version:
            bad.append('%s: pdfinfo says version %r (exit %d), expected %s' % (name, got, info.returncode, version))
        check = subprocess.run(['qpdf', '--check', path], capture_output=True, text=True)
        if check.returncode != 0:
            bad.append('%s: qpdf --check failed: %s' % (name, check.stdout[-300:]))
    for line in bad:
        print(line)
    print('%d PDFs, %d problems' % (len(EXPECTED), len(bad)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
