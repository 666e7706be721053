#!/usr/bin/env python3
"""Checks that the page display draws each word where the PDF has it, with tools we did not write.

preview_words_test leaves, for each job, the converted PDF (NAME.pdf) and the page display's drawing
of each page at each zoom (NAME-zZOOM-PAGE.ppm). Each page of the PDF is rendered by pdftoppm at the
drawing's size. mutool gives the page's words: its characters with their places and fonts, cut into
words at the blanks. A word's box in a rendering is found from its ink: the columns and rows inked
within the word's place on the page, widened on each side by half the gap to its neighbour on the
line (a word drawn off its place shows as ink beyond its box, or as a box cut short), its rows the
line's. In the display's drawing each edge of a word's box lies within TOLERANCE pixels (or
SHARE of the word's width, whichever is larger) of the same edge in pdftoppm's rendering.

Bold stays bold: where a page has bold and regular words of one size, the bold ones are darker
(their pixels' darkness over their boxes) than the regular ones in pdftoppm's rendering; in the
display's drawing they are darker too, by at least BOLD of that (a bold word drawn in the regular
face is about as dark as a regular one). The folder holds exactly the files of the jobs listed in JOBS.
Usage: check_preview_words.py <folder>
"""
import os
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pdf_host_check import check_pdf, compare_files, read_ppm  # noqa: E402

ZOOMS = (50, 77, 100, 115, 200, 400)
JOBS = {'label_demo': 2, 'label_probe': 1, 'mixed': 1}  # pages of each
TOLERANCE = 2
SHARE = 0.02
BOLD = 1 / 3
COVERED = 0.25


def gray(image):
    return image.min(axis=2)


def load(path):
    w, h, pixels = read_ppm(path)
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(h, w, 3)


def rendered(pdf, page, width, height):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'page')
        subprocess.run(['pdftoppm', '-f', str(page), '-l', str(page), '-scale-to-x', str(width), '-scale-to-y',
                        str(height), '-singlefile', pdf, out], check=True)
        return load(out + '.ppm')


def words(pdf, page):
    """The page's size in points and its words: (text, bold, size, baseline, (x0, x1)) in points."""
    xml = subprocess.run(['mutool', 'draw', '-F', 'stext', '-o', '-', pdf, str(page)], capture_output=True,
                         text=True, check=True).stdout
    root = ElementTree.fromstring(xml)
    page_node = root.find('page')
    found = []
    for line in root.iter('line'):
        word = None
        for font in line.iter('font'):
            bold = 'bold' in font.get('name').lower()
            size = float(font.get('size'))
            for char in font.iter('char'):
                q = [float(v) for v in char.get('quad').split()]
                if char.get('c').isspace():
                    word = None
                    continue
                if word is None:
                    word = [char.get('c'), bold, size, float(char.get('y')), min(q[0::2]), max(q[0::2])]
                    found.append(word)
                else:
                    word[0] += char.get('c')
                    word[1] = word[1] or bold
                    word[2] = max(word[2], size)
                    word[4], word[5] = min(word[4], min(q[0::2])), max(word[5], max(q[0::2]))
    return (float(page_node.get('width')), float(page_node.get('height'))), [tuple(w) for w in found]


# A word's rows reach from its accents to its descenders: this far above and below its baseline,
# in its size.
ABOVE, BELOW = 1.0, 0.3


def windows(found, sx, sy, width, height):
    """Each word's window in pixels: its place between its baseline's band, widened by half the gap
    to its neighbours on the line and cut halfway to the lines above and below it."""
    result = []
    for text, bold, size, base, x0, x1 in found:
        top, bottom = base - ABOVE * size, base + BELOW * size
        left, right = x0 - size / 2, x1 + size / 2
        for other in found:
            o_text, o_bold, o_size, o_base, o0, o1 = other
            if abs(o_base - base) < 0.5 * min(size, o_size):
                # A word of the same line: the window stops halfway to it.
                if o1 <= x0:
                    left = max(left, (o1 + x0) / 2)
                elif o0 >= x1:
                    right = min(right, (x1 + o0) / 2)
            elif o1 > x0 - size / 2 and o0 < x1 + size / 2:
                # A line above or below: the window stops where the gap between the baselines divides
                # as the descent of the upper line and the ascent of the lower one.
                if o_base < base:
                    top = max(top, o_base + (base - o_base) * BELOW * o_size / (BELOW * o_size + ABOVE * size))
                else:
                    bottom = min(bottom, base + (o_base - base) * BELOW * size / (BELOW * size + ABOVE * o_size))
        window = (max(0, int(left * sx)), max(0, int(top * sy)), min(width, int(right * sx + 1)),
                  min(height, int(bottom * sy + 1)))
        result.append((text, bold, size, window))
    return result


def darkest(image, window):
    l, t, r, b = window
    part = gray(image[t:b, l:r])
    return int(part.min()) if part.size else 255


def ink_box(image, window, threshold):
    """The inked columns and rows of the window, and how much ink it holds; None without ink."""
    l, t, r, b = window
    part = gray(image[t:b, l:r]).astype(numpy.int32)
    ink = part < threshold
    if not ink.any():
        return None
    cols = numpy.nonzero(ink.any(axis=0))[0]
    rows = numpy.nonzero(ink.any(axis=1))[0]
    return (l + cols[0], t + rows[0], l + cols[-1] + 1, t + rows[-1] + 1), int((255 - part).sum())


def check_drawing(name, page, zoom, pdf, drawing_path, failures):
    drawing = load(drawing_path)
    height, width = drawing.shape[:2]
    reference = rendered(pdf, page, width, height)
    (pw, ph), found = words(pdf, page)
    sx, sy = width / pw, height / ph
    label = '%s page %d at %d%%' % (name, page, zoom)
    checked = worst = 0
    # The darkness of each word in both renderings over the PDF's box of it, by size and weight.
    darkness = {}
    for text, bold, size, window in windows(found, sx, sy, width, height):
        # Ink is what a glyph covers a quarter of a pixel or more: darker than a quarter of the way
        # from the paper to the word's colour (the darkest the PDF's rendering shows it). A one-bit
        # glyph inks the pixels it covers about half; thin strokes are covered that little.
        threshold = 255 - COVERED * (255 - darkest(reference, window))
        want = ink_box(reference, window, threshold)
        if want is None or threshold > 250:
            continue
        got = ink_box(drawing, window, threshold)
        checked += 1
        if got is None:
            failures.append('%s: %r is not drawn' % (label, text))
            continue
        (wl, wt, wr, wb), _ = want
        (gl, gt, gr, gb), _ = got
        allowed = max(TOLERANCE, SHARE * (wr - wl))
        off = max(abs(gl - wl), abs(gr - wr), abs(gt - wt), abs(gb - wb))
        worst = max(worst, off)
        if off > allowed:
            failures.append('%s: %r is drawn at %s, the PDF has it at %s' % (label, text, (gl, gt, gr, gb),
                                                                         (wl, wt, wr, wb)))
        box = (wl, wt, wr, wb)
        darkness.setdefault(round(size * 2) / 2, {}).setdefault(bold, []).append(
            (ink(reference, box), ink(drawing, box)))
    contrasts = []
    for size, weights in sorted(darkness.items()):
        if True not in weights or False not in weights:
            continue
        pdf = numpy.median([p for p, _ in weights[True]]) / numpy.median([p for p, _ in weights[False]])
        drawn = numpy.median([d for _, d in weights[True]]) / numpy.median([d for _, d in weights[False]])
        contrasts.append('%.1f pt %.2f/%.2f' % (size, drawn, pdf))
        if drawn < 1 + BOLD * (pdf - 1):
            failures.append('%s: bold words of %.1f points are %.2f times as dark as the regular ones, in the PDF %.2f'
                            % (label, size, drawn, pdf))
    print('%s: %d words, edges at most %d pixels apart; bold against regular, drawn/PDF: %s'
          % (label, checked, worst, ', '.join(contrasts) or '-'))
    if checked < 3:
        failures.append('%s: only %d words found' % (label, checked))


def ink(image, box):
    """How dark the box is: its pixels' darkness over its area."""
    l, t, r, b = box
    part = gray(image[t:b, l:r]).astype(numpy.int32)
    return float((255 - part).sum()) / max(1, part.size)


def main(folder):
    expected = []
    for name, pages in JOBS.items():
        expected += [name + '.qf', name + '.pdf']
        expected += ['%s-z%d-%d.ppm' % (name, z, p) for z in ZOOMS for p in range(1, pages + 1)]
    failures = compare_files(folder, expected)
    for name, pages in JOBS.items():
        pdf = os.path.join(folder, name + '.pdf')
        if not os.path.exists(pdf):
            continue
        failures += check_pdf(pdf)
        for page in range(1, pages + 1):
            for zoom in ZOOMS:
                drawing = os.path.join(folder, '%s-z%d-%d.ppm' % (name, zoom, page))
                if os.path.exists(drawing):
                    check_drawing(name, page, zoom, pdf, drawing, failures)
    for f in failures:
        print(f)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
