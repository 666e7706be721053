"""Checks the PDFs the conversion window wrote after its Document info, Security, Links and Fonts
tabs were changed, with tools we did not write.

Beside each PDF, <name>.pdf.expect says what it must show, one "key value" line each (ANSI code
page). The keys of check_tab_settings.py (document information, encryption, links) and:
  catalog /KEY /VALUE      the document catalog's entry, as qpdf --json shows it
  viewer /KEY VALUE        an entry of the catalog's viewer preferences
  embedded FACE            pdffonts lists the face (spaces, subset prefix and style aside) embedded
  not-embedded FACE        pdffonts lists the face, not embedded
The folder must also hold the screenshots of the four tabs.

Usage: check_tabs_doc.py FOLDER
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from check_encrypted import read_expect  # noqa: E402
from check_tab_settings import check as check_tab_settings  # noqa: E402
from pdf_host_check import main  # noqa: E402

PDFS = ['docinfo_tab.pdf', 'security_tab.pdf', 'links_tab_on.pdf', 'links_tab_off.pdf', 'fonts_tab_plain.pdf',
        'fonts_tab_embedded.pdf']
SHOTS = ['docinfo_tab.bmp', 'security_tab.bmp', 'links_tab.bmp', 'fonts_tab.bmp']


def catalog(path, password):
    args = ['qpdf', '--json=2', '--json-key=qpdf'] + (['--password=' + password] if password else []) + [path]
    r = subprocess.run(args, capture_output=True)
    if r.returncode != 0:
        return None, None
    objects = json.loads(r.stdout)['qpdf'][1]
    trailer = objects.get('trailer', {}).get('value', {})

    def body(reference):
        value = objects.get('obj:' + reference) if isinstance(reference, str) else None
        return value.get('value') if isinstance(value, dict) else None
    root = body(trailer.get('/Root')) or {}
    viewer = root.get('/ViewerPreferences')
    if isinstance(viewer, str):
        viewer = body(viewer)
    return root, viewer or {}


def fonts(path, password):
    """(face without subset prefix, embedded) for every font pdffonts lists."""
    args = ['pdffonts'] + (['-upw', password] if password else []) + [path]
    r = subprocess.run(args, capture_output=True, text=True, errors='replace')
    found = []
    for line in r.stdout.splitlines()[2:]:
        parts = line.split()
        # name type [type2] encoding emb sub uni object ID: the three yes/no columns stand before the object number.
        flags = [i for i, p in enumerate(parts) if p in ('yes', 'no')]
        if len(flags) < 3:
            continue
        name = re.sub(r'^[A-Z]{6}\+', '', parts[0])
        # The PostScript name: no spaces, the style after a comma or a hyphen.
        found.append((re.split(r'[,-]', name)[0], parts[flags[0]] == 'yes'))
    return found


def check(path):
    failures = check_tab_settings(path)
    expect_lines = open(path + '.expect', encoding='cp1252').read().splitlines()
    password = read_expect(path + '.expect', 'cp1252').get('user') or None
    root, viewer = catalog(path, password)
    for line in expect_lines:
        key, _, value = line.partition(' ')
        if key in ('catalog', 'viewer'):
            if root is None:
                failures.append('%s: qpdf cannot read the catalog' % path)
                continue
            name, _, wanted = value.partition(' ')
            found = (root if key == 'catalog' else viewer).get(name)
            if str(found).lower() != wanted.lower():
                failures.append('%s: %s %s is %r, expected %s' % (path, key, name, found, wanted))
        elif key in ('embedded', 'not-embedded'):
            listed = fonts(path, password)
            face = value.replace(' ', '')
            matching = [emb for name, emb in listed if name.replace(' ', '') == face]
            if not matching:
                failures.append('%s: pdffonts does not list %s: %s' % (path, value, listed))
            elif any(emb != (key == 'embedded') for emb in matching):
                failures.append('%s: pdffonts shows %s %s, expected %s' % (path, value, matching, key))
    return failures


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], PDFS + [p + '.expect' for p in PDFS] + SHOTS, check))
