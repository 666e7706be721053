#!/usr/bin/env python3
"""Checks the PostScript files that print_run_test printed on Wine's PostScript printer.

expected.txt (or the list named second) in the folder names each file, the document name its print job must carry (the
PostScript's %%Title) and the text of each sheet in order ("-" for a sheet without text). Every
file is turned into a PDF with Ghostscript (ps2pdf) and read with pdftotext -bbox.
"""
import html
import os
import re
import subprocess
import sys
import tempfile


def page_words(pdf):
    out = subprocess.run(['pdftotext', '-bbox', pdf, '-'], check=True, capture_output=True, text=True).stdout
    pages = []
    for body in re.findall(r'<page[^>]*>(.*?)</page>', out, re.S):
        pages.append(' '.join(html.unescape(w) for w in re.findall(r'<word[^>]*>(.*?)</word>', body, re.S)))
    return pages


def title_of(ps):
    with open(ps, 'rb') as f:
        for raw in f:
            line = raw.decode('latin-1').rstrip('\r\n')
            if line.startswith('%%Title:'):
                value = line[len('%%Title:'):].strip()
                if value.startswith('(') and value.endswith(')'):
                    value = value[1:-1]
                return value
            if line.startswith('%%EndComments'):
                break
    return None


def main(folder, listing_name='expected.txt'):
    listing = os.path.join(folder, listing_name)
    if not os.path.exists(listing):
        print('no list of printed files in %s' % folder)
        return 1
    bad = []
    checked = 0
    with open(listing) as f:
        lines = [l.rstrip('\n').split('\t') for l in f if l.strip()]
    for fields in lines:
        name, title, sheets = fields[0], fields[1], fields[2:]
        ps = os.path.join(folder, name)
        if not os.path.exists(ps) or os.path.getsize(ps) == 0:
            bad.append('%s: not printed' % name)
            continue
        got_title = title_of(ps)
        if got_title != title:
            bad.append('%s: job name %r, expected %r' % (name, got_title, title))
        with tempfile.TemporaryDirectory() as work:
            pdf = os.path.join(work, 'out.pdf')
            subprocess.run(['ps2pdf', ps, pdf], check=True, capture_output=True)
            pages = page_words(pdf)
        if len(pages) != len(sheets):
            bad.append('%s: %d sheets, expected %d (%r)' % (name, len(pages), len(sheets), pages))
        for i, (got, want) in enumerate(zip(pages, sheets)):
            if want == '-':
                if got.strip():
                    bad.append('%s sheet %d: expected empty, reads %r' % (name, i + 1, got))
            elif want not in got:
                bad.append('%s sheet %d: expected %r, reads %r' % (name, i + 1, want, got))
            else:
                # No other sheet's text on this one.
                for other in sheets:
                    if other not in ('-', want) and other in got:
                        bad.append('%s sheet %d: also reads %r' % (name, i + 1, other))
        checked += 1
    for line in bad:
        print(line)
    print('%d printed files checked, %d problems' % (checked, len(bad)))
    return 1 if bad or checked == 0 else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:3]))
