#!/usr/bin/env python3
"""Checks the text PDFs that pdf_converter_text_test leaves behind with tools we did not write.

Every PDF must satisfy qpdf, Ghostscript and mutool (pdf_host_check.py). pdftotext must give back
exactly the printed lines (NAME.txt beside NAME.pdf). Where the printed order of the letters differs
from the order they are read in (right-to-left text, NAME.visual), mutool's places of the characters
must give that printed order, line by line from left to right. pdffonts must list every font of
text_embedded.pdf (three faces and a variant) and of collection.pdf (the two members of the job's
collection) as an embedded subset with a six-letter tag, and none of text_named.pdf as
embedded. Every font program mutool extracts must load in fontTools with the glyphs of its text.
The pages of text_embedded.pdf and text_kinds.pdf, rendered at 100 dpi, are compared with the
reader library's drawing of the job at 100 dpi (NAME-N.ppm) in blocks of 4 x 4 pixels, so that the renderers'
different anti-aliasing of glyph edges does not count but a missing, misplaced or wrongly spaced
word does; where Wine's own drawing differs from the PDF's by design, RENDERED says how and by how
much.
text_type1.pdf holds a Type 1 font of the job and its variant: pdffonts must list both as Type 1,
embedded subsets; each program (rebuilt as a PFB from its stream and /Length1-3) must load in
fontTools' t1Lib with a few glyphs, each equal to the glyph of the source font (the reader library
cannot draw that page under Wine, whose GDI reads no Type 1 program). The folder holds exactly the
files of EXPECTED.
The PDFs of the bookmark tests must show the outline of their NAME.outline in mutool and qpdf, each
heading's bookmark pointing at its heading as pdftotext places it (check_outline.py).
Usage: check_converted_text.py <folder>
"""
import os
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

from fontTools import t1Lib
from fontTools.ttLib import TTFont

from check_outline import check_outline
from pdf_host_check import check_pdf, compare_files, read_ppm, render_pages

# The jobs whose TrueType font file (or collection) is whole or damaged in one place: each
# converts, with the font refused where it is damaged.
TTF_CASES = ['ttf_%s' % n for n in ('whole', 'table_past_end', 'loca_past_glyf', 'loca_backwards', 'loca_short',
                                    'outline_past_record', 'component_missing', 'cmap_subtable_past_table',
                                    'cmap_segments_past_subtable', 'cmap_range_past_array', 'hmtx_short',
                                    'metrics_beyond_glyphs', 'name_past_table', 'units_per_em', 'no_height')] + ['ttc_loca_past_glyf']
# The PDFs with an outline (bookmarks_NAME.outline beside each): mutool and qpdf must read it, and
# each heading's bookmark must point at its heading (check_outline.py).
BOOKMARKS = ('levels', 'per_job', 'one_job', 'wrapped', 'edited')
# What the test leaves: job files, PDFs, the printed lines and letters, the library's drawing of pages.
EXPECTED = (['%s.%s' % (n, kind) for n in TTF_CASES for kind in ('qf', 'pdf')] +
            ['%s.qf' % n for n in ('advances', 'collection', 'damaged_file', 'damaged_record', 'fontlist', 'headings', 'missing_file',
                                   'nofonts', 'reordered', 'symbol', 't1_charstrings', 't1_cut', 't1_hex', 't1_marker',
                                   't1_nameless', 'text_embedded', 'text_kinds', 'text_named', 'text_type1')] +
            ['%s.pdf' % n for n in ('collection', 'headings', 'link_lines', 'links', 'missing_file', 'reordered',
                                    'reordered_mixed', 't1_charstrings', 'text_embedded', 'text_kinds', 'text_named',
                                    'text_state', 'text_type1')] +
            ['%s.txt' % n for n in ('collection', 'links', 'missing_file', 'reordered', 'text_embedded', 'text_kinds', 'text_named',
                                    'text_type1')] +
            ['collection-1.ppm', 'reordered.visual', 'reordered_mixed.visual', 'text_embedded-1.ppm'] +
            ['text_kinds-%d.ppm' % n for n in range(1, 5)] +
            ['bookmarks_%s.%s' % (n, kind) for n in BOOKMARKS for kind in ('pdf', 'outline', 'txt')] +
            ['bookmarks_%s.qf' % n for n in ('levels', 'job_a', 'job_b', 'deleted', 'wrapped', 'edited')])
# The PDFs whose fonts are all embedded subsets, with their number of fonts: text_embedded.pdf
# holds three faces and a variant, collection.pdf the two members of the job's collection.
EMBEDDED = {'text_embedded.pdf': 4, 'collection.pdf': 2}
DPI = 100
BLOCK = 4
LIMIT = 0.06  # share of inked blocks whose mean differs by more than a quarter of the range
# The pages compared with the library's drawing (NAME-N.ppm): per page the limit and how many blocks
# a block may lie apart across and down the page in the two renderings and still count as matched.
#  text_embedded page 1: the library draws the glyphs as 1-bit bitmaps of the hinted outlines
#    (its way on a memory DC), pdftoppm anti-aliases the unhinted ones; words stand up to a block
#    apart along the line (measured: 7.7 per cent of the blocks differ in place, 3.6 within a
#    block along the line, 8.1 with a whole line missing).
#  text_kinds page 2 holds bold and italic simulated on a font that has only its regular face.
#    The PDF strokes the outlines with a line a 35th of the size wide, half of it outside; Wine
#    emboldens the outlines by more and mostly to the right and below (about 15 per cent more
#    dark pixels in the bold lines), so 14 to 25 per cent of the blocks of a bold line differ in
#    place, 7 per cent of the italic line (measured: 15.7 per cent of the page).
#  text_kinds page 3 is vertical text. The PDF sets an upright character with its baseline the
#    font's ascent below the pen (and its left edge the descent left of it), Wine by the font's
#    vertical metrics: with this font, whose ascent is 1.043 em, the PDF's characters stand 7
#    pixels lower. The ideographic comma and full stop are moved into the upper right of their
#    cell by their glyph metrics, where Wine leaves them as drawn horizontally. Compared with a
#    reach of two blocks along the run, 7 per cent of the blocks differ; with the full-width
#    characters lying on their side instead (the upright rule broken) 25 per cent do.
#  text_kinds page 4 is the vertical font drawn unrotated: its full-width characters are turned
#    by 90 degrees in both renderings, placed by ascent and descent again (a few pixels apart from
#    Wine's), the full stop moved by its glyph metrics and the full-width tilde flipped, where Wine
#    draws both as they are. Along the run 11 per cent of the blocks differ, 51 per cent in place.
# The collection's small hand-made font has no ascent or descent: pdftotext puts each of its
# letters on a line of its own.
LOOSE_TEXT = ('text_kinds.pdf', 'collection.pdf')
RENDERED = {
    'text_embedded.pdf': [(LIMIT, 1, 0)],
    'text_kinds.pdf': [(LIMIT, 0, 0), (0.20, 0, 0), (0.12, 0, 2), (0.16, 2, 0)],
}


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
            rows.append({'name': cols[0], 'type': ' '.join(cols[1:-6]), 'emb': cols[-5], 'sub': cols[-4],
                         'uni': cols[-3]})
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


TYPE1_SOURCE = '/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb'


def type1_programs(path):
    """Every /FontFile stream of the PDF as PFB bytes, its segments cut by /Length1-3."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'plain.pdf')
        subprocess.run(['qpdf', '--qdf', '--object-streams=disable', path, out], check=True)
        with open(out, 'rb') as f:
            data = f.read()
    objects = {int(m.group(1)): m.group(2) for m in re.finditer(rb'\n(\d+) 0 obj\n(.*?)\nendobj', data, re.S)}

    def number(body, key):
        m = re.search(rb'/' + key + rb' (\d+)( 0 R)?', body)
        if not m:
            return None
        if m.group(2):
            return int(objects[int(m.group(1))].strip())
        return int(m.group(1))

    programs = []
    for num in sorted(objects):
        body = objects[num]
        if b'/Length3' not in body or b'stream\n' not in body:
            continue
        lengths = [number(body, k) for k in (b'Length1', b'Length2', b'Length3')]
        stream = body[body.index(b'stream\n') + 7:]
        pfb, at = b'', 0
        for kind, n in zip((1, 2, 1), lengths):
            pfb += bytes([0x80, kind]) + n.to_bytes(4, 'little') + stream[at:at + n]
            at += n
        programs.append((num, pfb + b'\x80\x03'))
    return programs


def charstring_program(charstring):
    charstring.decompile()
    return charstring.program


def check_type1(name, path):
    failures = []
    fonts = pdffonts(path)
    if len(fonts) != 2:
        failures.append('%s: %d fonts listed, expected the Type 1 font and its variant: %r' % (name, len(fonts), fonts))
    for font in fonts:
        if font['type'] != 'Type 1' or font['emb'] != 'yes' or font['sub'] != 'yes' or \
                not re.match(r'^[A-Z]{6}\+NimbusSans-Regular$', font['name']):
            failures.append('%s: not a Type 1 embedded subset: %r' % (name, font))
    source = t1Lib.T1Font(TYPE1_SOURCE)
    source.parse()
    source_glyphs = source.font['CharStrings']
    programs = type1_programs(path)
    if len(programs) != 2:
        failures.append('%s: %d Type 1 programs, expected 2' % (name, len(programs)))
    for num, pfb in programs:
        with tempfile.NamedTemporaryFile(suffix='.pfb') as f:
            f.write(pfb)
            f.flush()
            try:
                font = t1Lib.T1Font(f.name)
                font.parse()
                glyphs = font.font['CharStrings']
                print('%s program %d: %s, %d glyphs' % (name, num, font.font['FontName'], len(glyphs)))
                if font.font['FontName'] != 'NimbusSans-Regular' or '.notdef' not in glyphs or not 3 < len(glyphs) < 40:
                    failures.append('%s program %d: %s with glyphs %r' % (name, num, font.font['FontName'],
                                                                        sorted(glyphs.keys())))
                for glyph in glyphs.keys():
                    if charstring_program(glyphs[glyph]) != charstring_program(source_glyphs[glyph]):
                        failures.append('%s program %d: glyph %s differs from the source' % (name, num, glyph))
                # t1Lib spells StandardEncoding out; a program of its own encoding must have the
                # glyph of every code it names.
                if b'/Encoding StandardEncoding def' not in pfb:
                    encoding = font.font['Encoding']
                    named = [g for g in encoding if g != '.notdef']
                    if not named:
                        failures.append('%s program %d: its own encoding names no glyph' % (name, num))
                    for code, glyph in enumerate(encoding):
                        if glyph != '.notdef' and glyph not in glyphs:
                            failures.append('%s program %d: code %d names %s, which it lacks' % (name, num, code, glyph))
            except Exception as e:  # noqa: BLE001 - any failure to load is the finding
                failures.append('%s program %d: fontTools cannot load it: %s' % (name, num, e))
    return failures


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


def compare(rendered, played, reach_x=0, reach_y=0):
    """Share of inked blocks that differ, and the inked blocks; a block matches a block of the other
    rendering up to reach_x blocks beside it or reach_y blocks above or below it."""
    (w1, h1, a), (w2, h2, b) = rendered, played
    if (w1, h1) != (w2, h2):
        return 'size %dx%d, drawn by the library %dx%d' % (w1, h1, w2, h2), 0, 0
    ma, mb = block_means(w1, h1, a), block_means(w2, h2, b)
    bw, bh = w1 // BLOCK, h1 // BLOCK

    def near(means, at, value):
        by, bx = divmod(at, bw)
        return any(abs(means[y * bw + x] - value) <= 64
                   for y in range(max(0, by - reach_y), min(bh, by + reach_y + 1))
                   for x in range(max(0, bx - reach_x), min(bw, bx + reach_x + 1)))

    ink = differ = 0
    for i, (p, q) in enumerate(zip(ma, mb)):
        if p < 250 or q < 250:
            ink += 1
            if not (near(mb, i, p) and near(ma, i, q)):
                differ += 1
    return None, (differ / ink if ink else 0.0), ink


def main(folder):
    failures = compare_files(folder, EXPECTED)
    pdfs = sorted(f for f in os.listdir(folder) if f.endswith('.pdf'))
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
            elif name in LOOSE_TEXT:
                # Spaced letters and vertical text come back with blanks and line breaks of
                # pdftotext's own: only the characters and their order count.
                got, expected = [''.join(''.join(got).split())], [''.join(''.join(expected).split())]
            if [l for l in got if l] != [l for l in expected if l]:
                failures.append('%s: pdftotext gives %r, printed %r' % (name, got, expected))
        if os.path.exists(path[:-4] + '.outline'):
            failures += check_outline(path, path[:-4] + '.outline', at_words=True)
        visual_path = path[:-4] + '.visual'
        if os.path.exists(visual_path):
            with open(visual_path, encoding='utf-8') as f:
                printed = [l.replace(' ', '') for l in f.read().split('\n') if l]
            placed = placed_lines(path)
            if placed != printed:
                failures.append('%s: the letters are placed as %r, printed %r' % (name, placed, printed))
        fonts = pdffonts(path)
        if name in EMBEDDED:
            if len(fonts) != EMBEDDED[name]:
                failures.append('%s: %d fonts listed, expected %d: %r' % (name, len(fonts), EMBEDDED[name], fonts))
            for font in fonts:
                if font['emb'] != 'yes' or font['sub'] != 'yes' or not re.match(r'^[A-Z]{6}\+', font['name']):
                    failures.append('%s: font not an embedded subset: %r' % (name, font))
            programs = font_programs(path)
            if len(programs) != EMBEDDED[name]:
                failures.append('%s: %d font programs extracted, expected %d' % (name, len(programs), EMBEDDED[name]))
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
        elif name == 'text_type1.pdf':
            failures += check_type1(name, path)
        elif name == 'text_named.pdf':
            for font in fonts:
                if font['emb'] != 'no':
                    failures.append('%s: font embedded although the settings do not ask: %r' % (name, font))
    for name, pages in RENDERED.items():
        pdf = os.path.join(folder, name)
        rendered = render_pages(pdf, DPI) if os.path.exists(pdf) else []
        for number, (limit, reach_x, reach_y) in enumerate(pages, 1):
            label = '%s page %d' % (name[:-4], number)
            ppm = os.path.join(folder, '%s-%d.ppm' % (name[:-4], number))
            if not os.path.exists(ppm) or len(rendered) < number:
                failures.append('%s: the library\'s drawing or the rendering is missing' % label)
                continue
            result = compare(rendered[number - 1], read_ppm(ppm), reach_x, reach_y)
            if result[0]:
                failures.append('%s: %s' % (label, result[0]))
                continue
            print('%s: %d inked blocks, %.2f%% differ (reach %d, %d, limit %.0f%%)'
                  % (label, result[2], 100 * result[1], reach_x, reach_y, 100 * limit))
            if result[1] > limit:
                failures.append('%s differs from the library\'s drawing in %.2f%% of the inked blocks' % (label, 100 * result[1]))
            if result[2] < 130:  # blocks of 4 x 4 pixels at 100 dpi
                failures.append('%s holds almost no text' % label)
    for f in failures:
        print(f)
    print('%d PDFs checked, %d failures' % (len(pdfs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
