"""The outline (bookmarks) of a PDF as two readers we did not write see it, held against what a test
expects (NAME.outline beside NAME.pdf, written by pdftest::WriteOutlineExpectation).

Each line of NAME.outline is one item in document order: "depth<TAB>page<TAB>open|closed<TAB>title"
(depth 0 for the top level, the page counted from 1, "open" when the item shows its children). Both
`mutool show NAME.pdf outline` and `qpdf --json --json-key=outlines` must give exactly these items.
With `at_words`, an item whose destination lies on the page (not above its top edge, where the
bookmarks of whole pages point) must point at the top of its title's first word as pdftotext
places it: the bookmark of a heading opens the page at the heading.
"""
import html
import json
import re
import subprocess

# How far (points) a destination may lie from the top of the word pdftotext finds: the writer
# places it by the font's ascent as the printing system measured it, pdftotext by the PDF font's.
WORD_TOP_TOLERANCE = 2.0


def read_expected(path):
    items = []
    with open(path, encoding='utf-8') as f:
        for line in f.read().split('\n'):
            if line:
                depth, page, state, title = line.split('\t', 3)
                items.append((int(depth), int(page), state, title))
    return items


def mutool_items(path):
    args = ['mutool', 'show', path, 'outline']
    r = subprocess.run(args, capture_output=True)
    items = []
    for line in r.stdout.decode('utf-8', 'replace').splitlines():
        m = re.match(r'^([-+|])(\t+)"(.*)"\t#page=(\d+)', line)
        if not m:
            return None, 'mutool shows a line it was not expected to: %r' % line
        state = {'-': 'open', '+': 'closed', '|': 'closed'}[m.group(1)]
        items.append((len(m.group(2)) - 1, int(m.group(4)), state, json.loads('"%s"' % m.group(3))))
    if r.returncode != 0:
        return None, 'mutool show outline: rc %d %s' % (r.returncode, r.stderr.decode('utf-8', 'replace'))
    return items, None


def qpdf_outline(path):
    args = ['qpdf', '--json=2', '--json-key=outlines', path]
    r = subprocess.run(args, capture_output=True)
    if r.returncode != 0:
        return None, 'qpdf --json: rc %d %s' % (r.returncode, r.stderr.decode('utf-8', 'replace'))
    return json.loads(r.stdout), None


def qpdf_items(document):
    """(depth, page, state, title, top) in document order; an item shows its children when qpdf
    says it is open and it has any."""
    items = []

    def walk(nodes, depth):
        for node in nodes:
            dest = node.get('dest') or []
            top = dest[3] if len(dest) >= 4 and dest[1] == '/XYZ' else None
            state = 'open' if node['open'] and node['kids'] else 'closed'
            items.append((depth, node['destpageposfrom1'], state, node['title'], top))
            walk(node['kids'], depth + 1)

    walk(document['outlines'], 0)
    return items


def word_tops(path):
    """Per page (from 1) the page height and the words with the top of their box (points from the
    top of the page)."""
    args = ['pdftotext', '-bbox', '-enc', 'UTF-8', path, '-']
    out = subprocess.run(args, capture_output=True).stdout.decode('utf-8', 'replace')
    pages = []
    for page in re.finditer(r'<page width="[\d.]+" height="([\d.]+)">(.*?)</page>', out, re.S):
        words = [(html.unescape(m.group(2)), float(m.group(1)))
                 for m in re.finditer(r'<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>(.*?)</word>', page.group(2))]
        pages.append((float(page.group(1)), words))
    return pages


def check_outline(pdf, expected_path, at_words=False):
    """A list of failure texts (empty when both readers show the expected outline)."""
    expected = read_expected(expected_path)
    failures = []
    shown, problem = mutool_items(pdf)
    if problem:
        failures.append('%s: %s' % (pdf, problem))
    elif shown != expected:
        failures.append('%s: mutool shows the outline %r, expected %r' % (pdf, shown, expected))
    document, problem = qpdf_outline(pdf)
    if problem:
        return failures + ['%s: %s' % (pdf, problem)]
    items = qpdf_items(document)
    if [i[:4] for i in items] != expected:
        failures.append('%s: qpdf reads the outline %r, expected %r' % (pdf, [i[:4] for i in items], expected))
    if at_words:
        pages = word_tops(pdf)
        for depth, page, _, title, top in items:
            if top is None or not 0 < page <= len(pages):
                failures.append('%s: "%s" has no /XYZ destination on a page' % (pdf, title))
                continue
            height, words = pages[page - 1]
            if top > height:
                continue  # the top of the page: the bookmark of a whole page
            first = title.split()[0]
            found = [y for word, y in words if word == first]
            if not any(abs((height - top) - y) <= WORD_TOP_TOLERANCE for y in found):
                failures.append('%s: "%s" goes to %.2f points from the top of page %d; its first word stands at %r'
                                % (pdf, title, height - top, page, found))
    return failures
