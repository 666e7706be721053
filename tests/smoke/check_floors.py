#!/usr/bin/env python3
"""Fails when a file of the PDF printer's libraries includes one of a higher floor.

The floors, lowest first: the base (the checked byte cursor, run-length unpacking, the owning
wrappers of GDI objects); the class library, our graphics engine and the resource ids; the codecs,
glyph names and error reports; the common library; the job-file library; the conversion window's own classes (pages, sheets, own controls); the libraries on top
(handler and the ones to come). A file may include its own folder and folders of lower floors; two
folders of one floor do not include each other, so the folders cannot tie a loop either. Test
helpers (tests/) and system headers (<...>) are not floors. An include that names no known folder
fails too, so that nothing slips past the check.

Usage: check_floors.py <source root>            checks the tree, exit 1 on any include that runs up
       check_floors.py <source root> --self-test  also shows that a planted upward include fails
"""
import os
import re
import sys

FLOORS = [
    ['platform/base'],
    ['platform/classlib', 'platform/engine', 'pdfprinter/resources'],
    ['pdfprinter/codec'],
    ['pdfprinter/common'],
    ['pdfprinter/jobfile'],
    ['pdfprinter/window'],
    ['pdfprinter/handler', 'pdfprinter/driver', 'pdfprinter/dispatcher', 'pdfprinter/reader',
     'pdfprinter/companions', 'pdfprinter/setup'],
]
# The first part of an include path names its folder.
PREFIX = {os.path.basename(f): f for floor in FLOORS for f in floor}
LEVEL = {f: n for n, floor in enumerate(FLOORS) for f in floor}
SOURCE = re.compile(r'\.(c|cc|cpp|h|hpp|rc)$')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(root, path):
    rel = os.path.relpath(path, root).replace(os.sep, '/')
    for f in LEVEL:
        if rel == f or rel.startswith(f + '/'):
            return f
    return None


def target_of(root, including_dir, name):
    """The floor folder an include names, '' for test helpers, None when unknown."""
    first = name.split('/', 1)[0]
    if first == 'tests':
        return ''
    if '/' in name and first in PREFIX:
        return PREFIX[first]
    local = os.path.normpath(os.path.join(including_dir, name))
    if os.path.exists(local):
        return folder_of(root, local)
    if '/' not in name and os.path.exists(os.path.join(root, 'pdfprinter/resources', name)):
        return 'pdfprinter/resources'
    return None


def violations(root, files):
    found = []
    for path, text in files:
        here = folder_of(root, path)
        for name in INCLUDE.findall(text):
            there = target_of(root, os.path.dirname(path), name)
            rel = os.path.relpath(path, root)
            if there is None:
                found.append('%s: "%s" names no known folder' % (rel, name))
            elif there and there != here and LEVEL[there] >= LEVEL[here]:
                what = 'a higher floor' if LEVEL[there] > LEVEL[here] else 'another folder of its floor'
                found.append('%s: "%s" is on %s (%s)' % (rel, name, what, there))
    return found


def tree_files(root):
    for f in LEVEL:
        top = os.path.join(root, f)
        for dirpath, _, names in os.walk(top):
            for n in sorted(names):
                if SOURCE.search(n):
                    p = os.path.join(dirpath, n)
                    with open(p, encoding='utf-8', errors='replace') as fh:
                        yield p, fh.read()


def main():
    root = os.path.abspath(sys.argv[1])
    files = list(tree_files(root))
    if not files:
        sys.exit('no sources found under %s' % root)
    found = violations(root, files)
    for line in found:
        print(line)
    if '--self-test' in sys.argv[2:]:
        # Each planted include must be caught, or the check proves nothing.
        planted = [
            ('pdfprinter/common/x.cpp', '#include "jobfile/qffile.h"\n'),
            ('pdfprinter/codec/x.cpp', '#include "common/msgbox.h"\n'),
            ('pdfprinter/jobfile/x.cpp', '#include "handler/pdf_file.h"\n'),
            ('platform/classlib/x.cpp', '#include "codec/report.h"\n'),
            ('platform/base/x.cpp', '#include "engine/engine.h"\n'),
            ('pdfprinter/handler/x.cpp', '#include "reader/x.h"\n'),
            ('pdfprinter/common/x.cpp', '#include "nowhere.h"\n'),
        ]
        for rel, text in planted:
            if not violations(root, [(os.path.join(root, rel), text)]):
                print('self-test: %s with %s passed the check' % (rel, text.strip()))
                found.append('self-test')
        allowed = ('pdfprinter/jobfile/x.cpp', '#include "common/msgbox.h"\n#include "codec/codec.h"\n')
        if violations(root, [(os.path.join(root, allowed[0]), allowed[1])]):
            print('self-test: a downward include was refused')
            found.append('self-test')
    if found:
        print('%d include(s) against the floors' % len(found))
        return 1
    print('floors hold: %d files read' % len(files))
    return 0


if __name__ == '__main__':
    sys.exit(main())
