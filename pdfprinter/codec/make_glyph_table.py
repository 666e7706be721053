#!/usr/bin/env python3
"""Writes the glyph-name table as C++ from the Adobe Glyph List that fontTools ships.

Only names that stand for a single code are kept. The table is sorted by code; the names of one
code follow each other case-insensitively, a tie keeping the capital first.
"""
import sys

from fontTools import agl


def main(out_path):
    entries = []
    for line in agl._aglText.splitlines():
        if not line or line.startswith('#') or ';' not in line:
            continue
        name, codes = line.split(';', 1)
        parts = codes.split()
        if len(parts) != 1:
            continue
        code = int(parts[0], 16)
        if code == 0 or code > 0xFFFF:
            sys.exit('unexpected code %r for %s' % (parts[0], name))
        entries.append((code, name))
    entries.sort(key=lambda e: (e[0], e[1].lower(), e[1]))
    if len(entries) != 4200:
        sys.exit('expected 4200 single-code names, found %d' % len(entries))
    with open(out_path, 'w', encoding='ascii') as f:
        f.write('// Generated from the Adobe Glyph List by make_glyph_table.py. Do not edit.\n')
        f.write('#include "codec/glyph_names.h"\n\n')
        f.write('const GlyphNameEntry GlyphNameTable[] = {\n')
        for code, name in entries:
            f.write('    {0x%04X, "%s"},\n' % (code, name))
        f.write('    {0, nullptr},\n};\n\n')
        f.write('const int GlyphNameTableCount = %d;\n' % len(entries))


if __name__ == '__main__':
    main(sys.argv[1])
