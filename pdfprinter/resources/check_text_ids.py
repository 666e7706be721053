#!/usr/bin/env python3
"""Checks that every text number the PDF printer's code names has a text in qfxr232.rc.

Code names texts as IDS_... (defined in qfx_ids.h); a name used in code but missing from the
string table would make its message box vanish (a missing text reads empty).
"""
import os
import re
import sys


def with_includes(here, name):
    """The file's text with the text of the files it includes from its own folder."""
    text = open(os.path.join(here, name)).read()
    for included in re.findall(r'^#include\s+"([^"]+)"', text, re.M):
        if os.path.exists(os.path.join(here, included)) and included != name:
            text += '\n' + with_includes(here, included)
    return text


def main(root):
    here = os.path.join(root, 'pdfprinter', 'resources')
    header = with_includes(here, 'qfx_ids.h')
    ids = dict(re.findall(r'^\s*#define\s+(IDS_\w+)\s+(\d+)\b', header, re.M))
    defined = re.findall(r'^\s*#define\s+(IDS_\w+)', header, re.M)
    rc = with_includes(here, 'qfxr232.rc')
    in_table = set()
    for table in re.findall(r'STRINGTABLE\s+BEGIN(.*?)\nEND', rc, re.S):
        in_table |= set(re.findall(r'^\s*(IDS_\w+)\s+"', table, re.M))
    used = {}
    for folder in ('pdfprinter', 'platform'):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(('.cpp', '.h')) and not name.endswith('_ids.h'):
                    text = open(os.path.join(dirpath, name), encoding='utf-8', errors='replace').read()
                    for m in re.findall(r'\bIDS_\w+', text):
                        used.setdefault(m, os.path.join(dirpath, name))
    # Nothing found is no pass: a changed pattern or folder would check nothing.
    bad = ['no %s' % what for what, found in (('text number in qfx_ids.h', ids), ('text in qfxr232.rc', in_table),
                                               ('text name used in the code', used)) if not found]
    bad += ['%s is defined without a decimal number in qfx_ids.h' % name for name in defined if name not in ids]
    for name, where in sorted(used.items()):
        if name not in ids:
            bad.append('%s (used in %s) has no number in qfx_ids.h' % (name, where))
        elif name not in in_table:
            bad.append('%s (used in %s) has no text in qfxr232.rc' % (name, where))
    for name in ids:
        if name not in in_table:
            bad.append('%s is numbered but has no text in qfxr232.rc' % name)
    for line in bad:
        print(line)
    print('%d text names used, %d problems' % (len(used), len(bad)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
