#!/usr/bin/python3
"""Checks the subsets and collections that ttf_test left in the build folder with fontTools:
every file loads with all its tables, every asked glyph keeps the source's outline (components
followed), advance and left side bearing, and cmap, post and name are as the font classes write
them. The manifest lists exactly the files of EXPECTED, and the folder holds nothing else.
Usage: check_font_output.py <folder with manifest.txt>"""
import io
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import calcChecksum
from fontTools.ttLib.ttCollection import TTCollection

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests"))
from output_files import compare_files  # noqa: E402

# The subsets and collections the test writes.
EXPECTED = ["subset%d.ttf" % n for n in range(1, 5)] + ["renamed.ttc", "pair.ttc", "single.ttc"]

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def outline(font, name):
    glyf = font["glyf"]
    glyph = glyf[name]
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    program = glyph.program.getBytecode() if hasattr(glyph, "program") else b""
    return list(coordinates), list(ends), [f & 1 for f in flags], program


def load_whole(font, label):
    # Decompiling every table proves that each one is readable; the XML dump does that.
    font.saveXML(io.StringIO())
    for tag, entry in font.reader.tables.items():
        data = font.reader[tag]
        check(calcChecksum(data) == entry.checkSum, "%s: checksum of %s" % (label, tag))


def check_subset(path, source_path, family, kept):
    label = os.path.basename(path)
    sub, src = TTFont(path), TTFont(source_path)
    load_whole(sub, label)
    sub_order, src_order = sub.getGlyphOrder(), src.getGlyphOrder()
    for g in (0, 1):
        check(sub["glyf"][sub_order[g]].numberOfContours == 0, "%s: glyph %d is not empty" % (label, g))
        check(sub["hmtx"][sub_order[g]] == (0, 0), "%s: glyph %d has metrics" % (label, g))
    check(sub["maxp"].numGlyphs >= len(kept) + 2, "%s: too few glyphs" % label)
    windows = sub["cmap"].getcmap(3, 1)
    mac = sub["cmap"].getcmap(1, 0)
    check(windows is not None and windows.format == 4, "%s: no (3,1) format 4" % label)
    check(mac is not None and mac.format == 0, "%s: no (1,0) format 0" % label)
    asked = {}
    for position, code, old, new in kept:
        old_name, new_name = src_order[old], sub_order[new]
        check(outline(sub, new_name) == outline(src, old_name), "%s: outline of %s" % (label, old_name))
        check(sub["hmtx"][new_name] == src["hmtx"][old_name], "%s: metrics of %s" % (label, old_name))
        check(new_name.split("#")[0] == old_name, "%s: post name %s for %s" % (label, new_name, old_name))
        if code:
            asked[code] = new_name
        if code and position < 224:
            got = mac.cmap.get(32 + position)
            check(got == sub_order[new & 0xFF], "%s: byte code %d maps to %s" % (label, 32 + position, got))
    check(windows.cmap == asked, "%s: (3,1) map %s" % (label, sorted(windows.cmap.items())))
    check(sub["post"].formatType == 2.0, "%s: post format" % label)
    plain = family.replace(" ", "")
    expected = [(1, family), (2, "Regular"), (4, family), (6, plain), (3, "Quillforge 2: " + family)]
    records = [(r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode()) for r in sub["name"].names]
    want = [(1, 0, 0, i, s) for i, s in expected] + [(3, 1, 0x409, i, s) for i, s in expected]
    check(sorted(records) == sorted(want), "%s: name records %s" % (label, records))


def check_collection(path, sources, names):
    label = os.path.basename(path)
    collection = TTCollection(path)
    check(len(collection.fonts) == len(names), "%s: %d members" % (label, len(collection.fonts)))
    for i, font in enumerate(collection.fonts):
        source = TTFont(sources[min(i, len(sources) - 1)])
        load_whole(font, "%s member %d" % (label, i))
        check(font["name"].getName(1, 3, 1, 0x409).toUnicode() == names[i], "%s: family of member %d" % (label, i))
        order = source.getGlyphOrder()
        check(font.getGlyphOrder() == order, "%s: glyph order of member %d" % (label, i))
        for name in order[::37]:
            check(outline(font, name) == outline(source, name), "%s: outline of %s" % (label, name))
            check(font["hmtx"][name] == source["hmtx"][name], "%s: metrics of %s" % (label, name))
        check(font.getBestCmap() == source.getBestCmap(), "%s: cmap of member %d" % (label, i))


def main():
    folder = sys.argv[1]
    lines = open(os.path.join(folder, "manifest.txt")).read().splitlines()
    listed = sorted(os.path.basename(line.split("\t")[1]) for line in lines)
    check(listed == sorted(EXPECTED), "the manifest lists %s" % listed)
    failures.extend(compare_files(folder, EXPECTED + ["manifest.txt"]))
    for line in lines:
        fields = line.split("\t")
        if fields[0] == "subset":
            kept = [tuple(int(x) for x in item.split(":")) for item in fields[4].split()]
            check_subset(fields[1], fields[2], fields[3], kept)
        elif fields[0] == "ttc":
            check_collection(fields[1], fields[2].split(","), fields[3].split(","))
    for failure in failures:
        print("FAILED:", failure)
    print("%d files checked, %d failures" % (len(lines), len(failures)))
    sys.exit(1 if failures else 0)


main()
