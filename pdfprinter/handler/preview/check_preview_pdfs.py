#!/usr/bin/env python3
"""The PDFs the Preview tab's test kept: before the edits the three pages of two jobs in order
(Alpha, Bravo, Charlie); after deleting the second page and moving the second job first, two pages
(Charlie, Alpha), each 6 x 8 inches; then a bookmark added for the first page. The screenshots of the display lie beside them.

Usage: check_preview_pdfs.py <preview_pdfs folder>
"""
import os
import re
import subprocess
import sys

SHOTS = ['display_fit_page1.bmp', 'display_fit_page2.bmp', 'display_fit_page3.bmp', 'display_zoom100.bmp',
         'display_zoom200.bmp', 'display_zoom400.bmp', 'display_empty.bmp', 'display_selected.bmp',
         'preview_window.bmp', 'preview_window_edited.bmp']


def pdf_facts(path):
    info = subprocess.run(['pdfinfo', '-f', '1', '-l', '99', path], capture_output=True, text=True)
    pages = int(re.search(r'^Pages:\s+(\d+)', info.stdout, re.M).group(1))
    sizes = re.findall(r'^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts', info.stdout, re.M)
    text = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, text=True).stdout
    # The test's text runs space their letters wider than the font: pdftotext may split a word.
    compact = re.sub(r'[ \t]+', '', text)
    words = re.findall(r'Alpha|Bravo|Charlie|Delta', compact)
    return pages, [(float(w), float(h)) for w, h in sizes], words


def main(folder):
    failures = []
    for shot in SHOTS:
        if not os.path.exists(os.path.join(folder, shot)):
            failures.append('missing screenshot %s' % shot)
    cases = [('before_edit.pdf', 3, ['Alpha', 'Bravo', 'Charlie']), ('after_edit.pdf', 2, ['Charlie', 'Alpha'])]
    for name, pages, words in cases:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            failures.append('missing %s' % name)
            continue
        got_pages, sizes, got_words = pdf_facts(path)
        if got_pages != pages:
            failures.append('%s: %d pages, not %d' % (name, got_pages, pages))
        for w, h in sizes:
            if abs(w - 432) > 1 or abs(h - 576) > 1:
                failures.append('%s: a page of %g x %g pt, not 432 x 576' % (name, w, h))
        if got_words != words:
            failures.append('%s: words %s, not %s' % (name, got_words, words))
    # The bookmark the user added for the first page with Ctrl+B is in the PDF's outline.
    marked = os.path.join(folder, 'bookmarked.pdf')
    if not os.path.exists(marked):
        failures.append('missing bookmarked.pdf')
    else:
        outline = subprocess.run(['mutool', 'show', marked, 'outline'], capture_output=True, text=True).stdout
        if 'Bookmark (page 1)' not in outline:
            failures.append('bookmarked.pdf: no "Bookmark (page 1)" in the outline: %r' % outline)
        elif '#page=1' not in outline and '#1' not in outline:
            failures.append('bookmarked.pdf: the bookmark does not lead to page 1: %r' % outline)
    for f in failures:
        print(f)
    print('%d problems' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
