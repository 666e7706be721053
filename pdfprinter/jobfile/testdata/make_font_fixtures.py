#!/usr/bin/python3
"""Test fixtures of the font classes, made with fontTools from the Debian fonts:
facts.txt (what fontTools reads from each font, for the Wine test to compare with), two
collections built from the DejaVu fonts (shared.ttc: two members that share every table but
`name`; pair.ttc: two members that share nothing), and two symbol fonts (symbol.ttf, family
"QfSymbol", and symbol_plain.ttf, "QfSymbolPlain") that hold DejaVu Sans's space, capitals and euro
sign at 0xF020-0xF080 of a symbol character map; symbol.ttf also has a Macintosh map that gives "A"
the glyph of "B", so that its two maps disagree.

Usage: make_font_fixtures.py <output folder>"""
import os
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.ttCollection import TTCollection

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
LIBERATION = "/usr/share/fonts/truetype/liberation/"
FONTS = [
    DEJAVU + "DejaVuSans.ttf",
    DEJAVU + "DejaVuSans-Bold.ttf",
    DEJAVU + "DejaVuSerif-Italic.ttf",
    DEJAVU + "DejaVuSansMono.ttf",
    LIBERATION + "LiberationSans-Regular.ttf",
    LIBERATION + "LiberationSerif-BoldItalic.ttf",
    LIBERATION + "LiberationMono-Regular.ttf",
]
CHARS = [0x20, 0x41, 0x42, 0x61, 0x7A, 0x7F, 0xC4, 0xE9, 0x149, 0x1D5, 0x400, 0x416, 0x2126, 0x20AC,
         0xFB01, 0xF000, 0xFFFF]


def english(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409)
    return record.toUnicode() if record else ""


def facts(out):
    for path in FONTS:
        font = TTFont(path)
        order = font.getGlyphOrder()
        os2, head, hhea = font["OS/2"], font["head"], font["hhea"]
        bold = int(os2.usWeightClass >= 700 or bool(os2.fsSelection & 0x20) or bool(head.macStyle & 1))
        italic = int(bool(os2.fsSelection & 1) or bool(head.macStyle & 2))
        out.write("F\t%s\t%d\t%d\t%d\t%d\t%d\n" % (path, len(order), head.unitsPerEm, bold, italic,
                                                 hhea.numberOfHMetrics))
        out.write("N\t%s\t%s\n" % (english(font, 1).encode("cp1252").hex(), english(font, 6)))
        cmap = font["cmap"].getcmap(3, 1).cmap
        glyphs = {0, 1, 2, 3, len(order) - 1, min(hhea.numberOfHMetrics, len(order) - 1),
                  max(hhea.numberOfHMetrics - 1, 0)}
        for c in CHARS:
            g = font.getGlyphID(cmap[c]) if c in cmap else 0
            out.write("C\t%d\t%d\n" % (c, g))
            glyphs.add(g)
        loca = font["loca"]
        for g in sorted(glyphs):
            advance, lsb = font["hmtx"][order[g]]
            out.write("M\t%d\t%d\t%d\t%d\n" % (g, advance, lsb, loca[g + 1] - loca[g]))


def collections(folder):
    first = TTFont(DEJAVU + "DejaVuSans.ttf")
    second = TTFont(DEJAVU + "DejaVuSans.ttf")
    name = second["name"]
    for record in name.names:
        if record.nameID in (1, 4):
            record.string = "DejaVu Sans Zwei"
        elif record.nameID == 6:
            record.string = "DejaVuSansZwei"
    shared = TTCollection()
    shared.fonts = [first, second]
    shared.save(os.path.join(folder, "shared.ttc"), shareTables=True)
    pair = TTCollection()
    pair.fonts = [TTFont(DEJAVU + "DejaVuSans-Bold.ttf"), TTFont(DEJAVU + "DejaVuSerif.ttf")]
    pair.save(os.path.join(folder, "pair.ttc"), shareTables=True)


def symbol_fonts(folder):
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_0, cmap_format_4
    for file_name, family, disagreeing in (("symbol.ttf", "QfSymbol", True),
                                           ("symbol_plain.ttf", "QfSymbolPlain", False)):
        font = TTFont(DEJAVU + "DejaVuSans.ttf")
        best = font.getBestCmap()
        glyph = {c: best[c] for c in [0x20] + list(range(0x41, 0x5B))}
        symbol = cmap_format_4(4)
        symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
        symbol.cmap = {0xF000 + c: g for c, g in glyph.items()}
        symbol.cmap[0xF080] = best[0x20AC]
        tables = [symbol]
        if disagreeing:
            mac = cmap_format_0(0)
            mac.platformID, mac.platEncID, mac.language = 1, 0, 0
            mac.cmap = dict(glyph)
            mac.cmap[0x41] = glyph[0x42]
            tables.insert(0, mac)
        font["cmap"].tables = tables
        os2 = font["OS/2"]
        os2.ulCodePageRange1, os2.ulCodePageRange2 = 1 << 31, 0
        os2.usFirstCharIndex, os2.usLastCharIndex = 0xF020, 0xF080
        for record in font["name"].names:
            if record.nameID in (1, 3, 4, 6, 16):
                record.string = family
            elif record.nameID in (2, 17):
                record.string = "Regular"
        font.save(os.path.join(folder, file_name))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "facts.txt"), "w") as out:
        facts(out)
    collections(folder)
    symbol_fonts(folder)


main()
