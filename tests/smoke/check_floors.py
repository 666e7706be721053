#!/usr/bin/env python3
"""Fails when a file of either program's libraries includes one of a higher floor.

Two towers stand on the shared floors, the base (the checked byte cursor, run-length unpacking,
the owning wrappers, number conversions) and above it the class library and our graphics engine.
The PDF printer's tower, lowest first: the resource ids; the codecs, glyph names and error
reports; the common library; the job-file library; the conversion window's own classes (pages,
sheets, own controls); the libraries on top (handler, driver, dispatcher and the rest). The label
program's tower: the database layer; the forms runtime; the stand-in spooler; the layout model;
the program's foundation; the layout files; the painter and preview; the print run; the queue's
main window; the designer and the patient windows; the program itself. A file may include its
own folder, the shared floors below it and lower floors of its own tower; two folders of one floor
do not include each other, and the towers do not include each other, so no loop can form. Test
helpers (tests/) and system headers (<...>) are not floors. An include that names no known folder
fails too, so that nothing slips past the check.

Usage: check_floors.py <source root>            checks the tree, exit 1 on any include that runs up
       check_floors.py <source root> --self-test  also shows that a planted upward include fails
"""
import os
import re
import sys

SHARED = [
    ['platform/base'],
    ['platform/classlib', 'platform/engine'],
]
TOWERS = {
    'pdf': [
        ['pdfprinter/resources'],
        ['pdfprinter/codec'],
        ['pdfprinter/common'],
        ['pdfprinter/jobfile'],
        ['pdfprinter/window'],
        ['pdfprinter/handler', 'pdfprinter/driver', 'pdfprinter/dispatcher', 'pdfprinter/reader',
         'pdfprinter/companions', 'pdfprinter/setup', 'pdfprinter/monitor', 'pdfprinter/userwriter'],
    ],
    'labels': [
        ['platform/db'],
        ['platform/forms'],
        ['platform/spooler'],
        ['labels/layoutmodel'],
        ['labels/foundation'],
        ['labels/layoutfile'],
        ['labels/render', 'labels/dateimanager'],
        ['labels/print'],
        ['labels/queue'],
        ['labels/designer', 'labels/patients'],
        ['labels/varo'],
    ],
}
# Each folder's level counts from the base; a tower's first floor sits on the shared ones.
LEVEL = {f: n for n, floor in enumerate(SHARED) for f in floor}
TOWER = {f: None for f in LEVEL}
for name, floors in TOWERS.items():
    for n, floor in enumerate(floors):
        for f in floor:
            LEVEL[f] = len(SHARED) + n
            TOWER[f] = name
# The first part of an include path names its folder.
PREFIX = {os.path.basename(f): f for f in LEVEL}
assert len(PREFIX) == len(LEVEL), 'two floor folders share a name'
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
            elif there and there != here and TOWER[there] and TOWER[there] != TOWER[here]:
                found.append('%s: "%s" is in the other program\'s tower (%s)' % (rel, name, there))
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
            ('platform/db/x.cpp', '#include "forms/form.h"\n'),
            ('labels/print/x.cpp', '#include "queue/frmlabel_queue1.h"\n'),
            ('labels/designer/x.cpp', '#include "patients/Input1.h"\n'),
            ('labels/varo/x.cpp', '#include "common/msgbox.h"\n'),
            ('pdfprinter/handler/x.cpp', '#include "layoutmodel/etikettenlayout.h"\n'),
        ]
        for rel, text in planted:
            if not violations(root, [(os.path.join(root, rel), text)]):
                print('self-test: %s with %s passed the check' % (rel, text.strip()))
                found.append('self-test')
        allowed = [('pdfprinter/jobfile/x.cpp', '#include "common/msgbox.h"\n#include "codec/codec.h"\n'),
                   ('labels/queue/x.cpp', '#include "print/druckplan.h"\n#include "base/gdi.h"\n'
                                          '#include "db/recordset.h"\n#include "engine/engine.h"\n')]
        for rel, text in allowed:
            if violations(root, [(os.path.join(root, rel), text)]):
                print('self-test: a downward include was refused in %s' % rel)
                found.append('self-test')
    if found:
        print('%d include(s) against the floors' % len(found))
        return 1
    print('floors hold: %d files read' % len(files))
    return 0


if __name__ == '__main__':
    sys.exit(main())
