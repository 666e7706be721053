"""The font files the driver embedded in the text page's job file, as the job-file reader's test left
them, load in fontTools: each a TrueType font or collection with its glyphs and a family name. The
font files are exactly those named. Usage: check_font_files.py <folder> <font file>..."""
import glob
import os
import sys

from fontTools.ttLib import TTCollection, TTFont


def check(folder, names):
    paths = sorted(glob.glob(os.path.join(folder, "text_font*.ttf")))
    found = [os.path.basename(p) for p in paths]
    if not names or found != sorted(names):
        print("font files in %s: %s, expected %s" % (folder, found, sorted(names)))
        return 1
    for path in paths:
        with open(path, "rb") as f:
            head = f.read(4)
        fonts = TTCollection(path).fonts if head == b"ttcf" else [TTFont(path)]
        for font in fonts:
            glyphs = len(font.getGlyphOrder())
            family = font["name"].getDebugName(1)
            font["glyf"]  # the outlines load
            print("%s: %s, %d glyphs" % (os.path.basename(path), family, glyphs))
            if glyphs < 2 or not family:
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1], sys.argv[2:]))
