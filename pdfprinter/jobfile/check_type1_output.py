#!/usr/bin/env python3
"""Checks what the code-page and Type 1 tests left in the build folder, with tools we did not write.

- codepages.txt: the four fixed code pages against Python's codecs (cp1252, mac_roman) and against
  fontTools' StandardEncoding and the Adobe Glyph List, with the deviations the code pages are
  meant to have.
- type1_out/*.subset.pfb: each subset decrypts (fontTools t1Lib), holds exactly the CharStrings asked
  for that the source has, each equal to the source's, and the source's whole /Subrs array
  (0 to 3 above all); the clear text names the same font.
- type1_out/*.widths.txt and *.accents.txt: the advance widths against the font's AFM file and the
  accent compositions against the seac operators fontTools reads.
- type1_out holds exactly those three files of each font of FONTS and the manifest.

Usage: check_type1_output.py <build folder of pdfprinter/jobfile>
"""
import os
import sys

from fontTools import agl, afmLib, t1Lib
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.misc import eexec

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests'))
from output_files import compare_files  # noqa: E402

URW = '/usr/share/fonts/X11/Type1'
# The fonts the test subsets.
FONTS = ['NimbusSans-Regular', 'NimbusRoman-Italic', 'NimbusMonoPS-Bold', 'C059-BdIta', 'StandardSymbolsPS', 'D050000L']
AFM = '/usr/share/fonts/type1/urw-base35'
failures = []


def fail(text):
    failures.append(text)


def decode(codec, code):
    try:
        return ord(bytes([code]).decode(codec))
    except UnicodeDecodeError:
        return 0


def single_code_names():
    names = {}
    for line in agl._aglText.splitlines():
        if not line or line.startswith('#'):
            continue
        name, codes = line.split(';', 1)
        parts = codes.split()
        if len(parts) == 1 and name not in names:
            names[name] = int(parts[0], 16)
    return names


AGL = single_code_names()

PDFDOC_HIGH = ('bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft guilsinglright '
               'minus perthousand quotedblbase quotedblleft quotedblright quoteleft quoteright quotesinglbase '
               'trademark fi fl Lslash OE Scaron Ydieresis Zcaron dotlessi lslash oe scaron zcaron').split()


def expected_code_pages():
    pages = {}
    win = {c: decode('cp1252', c) for c in range(32, 256)}
    win[0x7F] = 0
    pages['winansi'] = win
    mac = {c: decode('mac_roman', c) for c in range(32, 256)}
    mac.update({0x7F: 0, 0xBD: 0x2126, 0xF0: 0})
    pages['macroman'] = mac
    pdf = {c: decode('latin-1', c) for c in range(32, 256)}
    for i, name in enumerate(PDFDOC_HIGH):
        pdf[0x80 + i] = AGL[name]
    pdf.update({0x7F: 0, 0x9F: 0, 0xA0: 0x20AC, 0xA4: 0x20AC, 0xAD: 0})
    pages['pdfdoc'] = pdf
    std = {}
    for c in range(32, 256):
        name = StandardEncoding[c]
        std[c] = 0 if name == '.notdef' or (0x7E < c <= 0xA0) else AGL[name]
    pages['standard'] = std
    return pages


def check_code_pages(folder):
    path = os.path.join(folder, 'codepages.txt')
    expected = expected_code_pages()
    seen = set()
    with open(path) as f:
        for line in f:
            page, code, uni, mapped = line.split()
            code, uni, mapped = int(code), int(uni), int(mapped)
            seen.add((page, code))
            want = expected[page][code]
            if uni != want:
                fail('%s code 0x%02X: U+%04X, expected U+%04X' % (page, code, uni, want))
            if uni:
                # The lowest code of the character comes back.
                first = min(c for c, u in expected[page].items() if u == uni)
                if mapped != first:
                    fail('%s U+%04X maps to 0x%02X, expected 0x%02X' % (page, uni, mapped, first))
    if len(seen) != 4 * 224:
        fail('codepages.txt holds %d codes' % len(seen))


def segments(path):
    data = open(path, 'rb').read()
    segs, p = [], 0
    while p < len(data):
        if data[p] != 0x80:
            fail('%s: no segment at %d' % (path, p))
            break
        kind = data[p + 1]
        if kind == 3:
            segs.append((3, b''))
            p += 2
            break
        n = int.from_bytes(data[p + 2:p + 6], 'little')
        segs.append((kind, data[p + 6:p + 6 + n]))
        p += 6 + n
    if p != len(data):
        fail('%s: %d bytes behind the end marker' % (path, len(data) - p))
    return segs


def load(path):
    font = t1Lib.T1Font(path)
    font.parse()
    return font.font


def is_standard(path):
    """Whether the font's clear text names StandardEncoding (t1Lib spells that encoding out)."""
    return b'/Encoding StandardEncoding def' in segments(path)[0][1]


def program(charstring):
    charstring.decompile()
    return charstring.program


def check_subset(folder, name, asked):
    source_path = os.path.join(URW, name + '.pfb')
    subset_path = os.path.join(folder, 'type1_out', name + '.subset.pfb')
    segs = segments(subset_path)
    if [k for k, _ in segs] != [1, 2, 1, 3] or len(segs[2][1]) != 532:
        fail('%s: segments %r' % (name, [(k, len(b)) for k, b in segs]))
        return
    plain, _ = eexec.decrypt(segs[1][1], 55665)
    if plain[:4] != b'Mark':
        fail('%s: the private part does not decrypt to its seed' % name)
    src, sub = load(source_path), load(subset_path)
    if sub['FontName'] != src['FontName']:
        fail('%s: FontName %s' % (name, sub['FontName']))
    want = [g for g in asked if g in src['CharStrings']]
    got = list(sub['CharStrings'].keys())
    if sorted(got) != sorted(want):
        fail('%s: CharStrings %r, expected %r' % (name, got, want))
    for g in want:
        if g in sub['CharStrings'] and program(sub['CharStrings'][g]) != program(src['CharStrings'][g]):
            fail('%s: glyph %s differs from the source' % (name, g))
    src_subrs, sub_subrs = src['Private']['Subrs'], sub['Private']['Subrs']
    if len(sub_subrs) != len(src_subrs) or len(sub_subrs) < 4:
        fail('%s: %d Subrs, the source has %d' % (name, len(sub_subrs), len(src_subrs)))
    for i in range(min(len(src_subrs), len(sub_subrs))):
        if program(sub_subrs[i]) != program(src_subrs[i]):
            fail('%s: Subrs %d differs from the source' % (name, i))
    for key in ('BlueValues', 'StdHW', 'StdVW', 'password', 'MinFeature'):
        if src['Private'].get(key) != sub['Private'].get(key):
            fail('%s: Private /%s differs' % (name, key))
    if not is_standard(source_path):
        for code, glyph in enumerate(sub['Encoding']):
            if glyph != '.notdef' and (glyph not in want or src['Encoding'][code] != glyph):
                fail('%s: encoding %d = %s' % (name, code, glyph))
        for g in want:
            if g in src['Encoding'] and g not in sub['Encoding']:
                fail('%s: %s lost its code' % (name, g))


def expected_metrics(name):
    """The widths and accents the parser should record, in its order, from the AFM and fontTools."""
    path = os.path.join(URW, name + '.pfb')
    font = load(path)
    afm = afmLib.AFM(os.path.join(AFM, name + '.afm'))
    standard = is_standard(path)
    widths, accents = [], []

    def add(entry, into):
        if entry not in into:
            into.append(entry)

    for glyph, charstring in font['CharStrings'].items():
        if standard:
            code = AGL.get(glyph, 0)
        else:
            code = font['Encoding'].index(glyph) if glyph in font['Encoding'] else 0
        if code == 0:
            continue
        width = afm[glyph][1]
        if width:
            add((code, width & 0xFFFF), widths)
            uni = AGL.get(glyph, 0)
            if not standard and uni and uni != code:
                add((uni, width & 0xFFFF), widths)
        prog = program(charstring)
        if 'seac' in prog:
            i = prog.index('seac')
            add((code, prog[i - 2] & 0xFF, prog[i - 1] & 0xFF), accents)
    return widths, accents


def read_rows(path):
    with open(path) as f:
        return [tuple(int(x) for x in line.split()) for line in f if line.strip()]


def check_metrics(folder, name):
    widths, accents = expected_metrics(name)
    got_widths = read_rows(os.path.join(folder, 'type1_out', name + '.widths.txt'))
    got_accents = read_rows(os.path.join(folder, 'type1_out', name + '.accents.txt'))
    if got_widths != widths:
        diff = [w for w in widths if w not in got_widths][:5] + [w for w in got_widths if w not in widths][:5]
        fail('%s: %d widths, expected %d; differing %r' % (name, len(got_widths), len(widths), diff))
    if got_accents != accents:
        fail('%s: accents %r, expected %r' % (name, got_accents[:5], accents[:5]))
    if not widths:
        fail('%s: no widths at all' % name)


def main(folder):
    check_code_pages(folder)
    with open(os.path.join(folder, 'type1_out', 'manifest.txt')) as f:
        fonts = [line.split() for line in f if line.strip()]
    if sorted(f[0] for f in fonts) != sorted(FONTS):
        fail('the manifest lists %s' % [f[0] for f in fonts])
    failures.extend(compare_files(os.path.join(folder, 'type1_out'), ['manifest.txt'] + [
        name + ext for name in FONTS for ext in ('.subset.pfb', '.widths.txt', '.accents.txt')]))
    for name, *asked in fonts:
        check_subset(folder, name, asked)
        check_metrics(folder, name)
    for text in failures:
        print('FAIL', text)
    print('%d fonts and 4 code pages checked, %d failures' % (len(fonts), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
