#!/usr/bin/env python3
"""Checks the text PDFs that pdf_converter_text_test leaves behind with tools we did not write.

Every PDF must satisfy qpdf, Ghostscript and mutool (pdf_host_check.py). pdftotext must give back
exactly the printed lines (NAME.txt beside NAME.pdf). Where the printed order of the letters differs
from the order they are read in (right-to-left text, NAME.visual), mutool's places of the characters
must give that printed order, line by line from left to right. pdffonts must list every font of
text_embedded.pdf (three faces and a variant) as an embedded subset with a six-letter tag, and none of text_named.pdf as
embedded. Every font program mutool extracts must load in fontTools with the glyphs of its text.
The page of text_embedded.pdf, rendered at the job's 150 dpi, is compared with the GDI playback
of the job (text_embedded-1.ppm) in blocks of 4 x 4 pixels, so that the renderers' different
anti-aliasing of glyph edges does not count but a missing, misplaced or wrongly spaced word does.
Usage: check_converted_text.py <folder>
"""
import os
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

from fontTools.ttLib import TTFont

from pdf_host_check import check_pdf, read_ppm, render_pages

DPI = 150
BLOCK = 4
LIMIT = 0.06  # share of inked blocks whose mean differs by more than a quarter of the range


def pdftotext(path, raw=True):
    r = subprocess.run(['pdftotext'] + (['-raw'] if raw else []) + ['-enc', 'UTF-8', path, '-'], capture_output=True)
    return r.stdout.decode('utf-8').replace('\f', '')


def rtl_letters(line):
    return re.sub('[\u202a-\u202e ]', '', line)


def pdffonts(path):
    r = subprocess.run(['pdffonts', path], capture_output=True, text=True)
    rows = []
    for line in r.stdout.splitlines()[2:]:
        cols = line.split()
        # name type encoding emb sub uni object ID; the type may be two words ("Type 1")
        if len(cols) >= 8:
            rows.append({'name': cols[0], 'emb': cols[-5], 'sub': cols[-4], 'uni': cols[-3]})
    return rows


def placed_lines(path):
    """The characters of page 1 sorted by their places: lines from the top, letters from the left."""
    r = subprocess.run(['mutool', 'draw', '-F', 'stext', '-o', '-', path, '1'], capture_output=True, text=True)
    lines = {}
    for char in ElementTree.fromstring(r.stdout).iter('char'):
        y = round(float(char.get('y')))
        lines.setdefault(y, []).append((float(char.get('x')), char.get('c')))
    return [''.join(c for _, c in sorted(lines[y])).replace(' ', '') for y in sorted(lines)]


def font_programs(path):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(['mutool', 'extract', os.path.abspath(path)], cwd=folder, capture_output=True)
        fonts = []
        for name in sorted(os.listdir(folder)):
            if name.startswith('font-'):
                with open(os.path.join(folder, name), 'rb') as f:
                    fonts.append((name, f.read()))
        return fonts


def block_means(width, height, pixels):
    bw, bh = width // BLOCK, height // BLOCK
    means = []
    for by in range(bh):
        for bx in range(bw):
            total = 0
            for y in range(by * BLOCK, by * BLOCK + BLOCK):
                row = (y * width + bx * BLOCK) * 3
                chunk = pixels[row:row + BLOCK * 3]
                total += sum(chunk)
            means.append(total / (BLOCK * BLOCK * 3))
    return means


def compare(rendered, played):
    (w1, h1, a), (w2, h2, b) = rendered, played
    if (w1, h1) != (w2, h2):
        return 'size %dx%d, GDI %dx%d' % (w1, h1, w2, h2), 0, 0
    ma, mb = block_means(w1, h1, a), block_means(w2, h2, b)
    ink = differ = 0
    for p, q in zip(ma, mb):
        if p < 250 or q < 250:
            ink += 1
            if abs(p - q) > 64:
                differ += 1
    return None, (differ / ink if ink else 0.0), ink


def main(folder):
    failures = []
    pdfs = sorted(f for f in os.listdir(folder) if f.endswith('.pdf'))
    for name in ('text_embedded.pdf', 'text_named.pdf', 'missing_file.pdf', 'reordered.pdf',
                 'reordered_mixed.pdf'):
        if name not in pdfs:
            failures.append('%s is missing' % name)
    for name in pdfs:
        path = os.path.join(folder, name)
        failures += check_pdf(path)
        expected_path = path[:-4] + '.txt'
        if os.path.exists(expected_path):
            with open(expected_path, encoding='utf-8') as f:
                expected = f.read().split('\n')
            got = pdftotext(path).split('\n')
            if os.path.exists(path[:-4] + '.visual'):
                # Right-to-left text is read in pdftotext's reading order, which wraps it in direction
                # marks and puts a blank between letters whose printed advance exceeds the glyph.
                got = [rtl_letters(l) for l in pdftotext(path, raw=False).split('\n')]
                expected = [rtl_letters(l) for l in expected]
            if [l for l in got if l] != [l for l in expected if l]:
                failures.append('%s: pdftotext gives %r, printed %r' % (name, got, expected))
        visual_path = path[:-4] + '.visual'
        if os.path.exists(visual_path):
            with open(visual_path, encoding='utf-8') as f:
                printed = [l.replace(' ', '') for l in f.read().split('\n') if l]
            placed = placed_lines(path)
            if placed != printed:
                failures.append('%s: the letters are placed as %r, printed %r' % (name, placed, printed))
        fonts = pdffonts(path)
        if name == 'text_embedded.pdf':
            if len(fonts) != 4:
                failures.append('%s: %d fonts listed, expected 4: %r' % (name, len(fonts), fonts))
            for font in fonts:
                if font['emb'] != 'yes' or font['sub'] != 'yes' or not re.match(r'^[A-Z]{6}\+', font['name']):
                    failures.append('%s: font not an embedded subset: %r' % (name, font))
            programs = font_programs(path)
            if len(programs) != 4:
                failures.append('%s: %d font programs extracted, expected 4' % (name, len(programs)))
            for program_name, data in programs:
                with tempfile.NamedTemporaryFile(suffix='.ttf') as f:
                    f.write(data)
                    f.flush()
                    try:
                        font = TTFont(f.name)
                        glyphs = font.getGlyphOrder()
                        cmap = font['cmap'].getBestCmap() or {}
                        for table in ('glyf', 'loca', 'head', 'hhea', 'hmtx', 'maxp'):
                            font[table]  # every table a renderer needs decodes
                        print('%s %s: %d glyphs, %d mapped characters' % (name, program_name, len(glyphs), len(cmap)))
                        if not 3 < len(glyphs) < 60:
                            failures.append('%s %s: %d glyphs is no subset of the text' % (name, program_name, len(glyphs)))
                    except Exception as e:  # noqa: BLE001 - any failure to load is the finding
                        failures.append('%s %s: fontTools cannot load it: %s' % (name, program_name, e))
        elif name == 'text_named.pdf':
            for font in fonts:
                if font['emb'] != 'no':
                    failures.append('%s: font embedded although the settings do not ask: %r' % (name, font))
    ppm = os.path.join(folder, 'text_embedded-1.ppm')
    pdf = os.path.join(folder, 'text_embedded.pdf')
    if os.path.exists(ppm) and os.path.exists(pdf):
        pages = render_pages(pdf, DPI)
        result = compare(pages[0], read_ppm(ppm)) if pages else ('no page rendered', 0, 0)
        if result[0]:
            failures.append('text_embedded page 1: %s' % result[0])
        else:
            print('text_embedded page 1: %d inked blocks, %.2f%% differ' % (result[2], 100 * result[1]))
            if result[1] > LIMIT:
                failures.append('text_embedded page 1 differs from its GDI playback in %.2f%% of the inked blocks'
                                % (100 * result[1]))
            if result[2] < 300:
                failures.append('text_embedded page 1 holds almost no text')
    else:
        failures.append('text_embedded-1.ppm or its PDF is missing')
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
