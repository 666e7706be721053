"""Checks the PDFs the automatic conversion wrote with a printer's stored settings, with tools we did
not write.

Beside each PDF, <name>.pdf.expect says what it must show, one "key value" line each, in the ANSI
code page (Windows-1252); a key that is missing is not checked:
  title, author, subject, keywords   the document information pdfinfo shows (empty: none)
  user TEXT       the user (open) password, empty for none
  owner TEXT      the owner password (empty: the user password is the owner's too)
  owner-random    instead of owner: a random one nobody knows
  bits N          the key length, 40 or 128
  denied WORD...  what readers must refuse: print, copy, change, annotate
  uris URI...     the link annotations' addresses, in any order (none: no link at all); each link
                  must cover the word that shows its address
Every PDF must also pass qpdf --check, Ghostscript and mutool (opened with its user password).

Usage: check_tab_settings.py FOLDER NAME.pdf...  (the folder must hold exactly these and their .expect)
"""
import json
import re
import os
import subprocess
import sys
import tempfile

from check_encrypted import permission_problems, read_expect
from pdf_host_check import check_pdf, main

WRONG = b'falsch'
INFO_KEYS = {'title': 'Title', 'author': 'Author', 'subject': 'Subject', 'keywords': 'Keywords'}


def run(args):
    return subprocess.run(args, capture_output=True)


def password_args(option, password):
    return [option, password] if password is not None else []


def info_fields(path, password):
    r = run(['pdfinfo', '-enc', 'UTF-8'] + password_args('-upw', password) + [path])
    fields = {}
    for line in r.stdout.decode('utf-8', 'replace').splitlines():
        name, _, value = line.partition(':')
        fields[name] = value.strip()
    return r.returncode, fields


def link_annotations(path, password):
    """(address, rectangle) of every link annotation, None when qpdf cannot read the file."""
    args = ['qpdf', '--json=2', '--json-key=qpdf'] + ([b'--password=' + password] if password is not None else [])
    r = run(args + [path])
    if r.returncode != 0:
        return None
    objects = json.loads(r.stdout)['qpdf'][1]
    def body(reference):
        value = objects.get('obj:' + reference) if isinstance(reference, str) else None
        return value.get('value') if isinstance(value, dict) else None
    found = []
    for value in objects.values():
        annotation = value.get('value') if isinstance(value, dict) else None
        if not isinstance(annotation, dict) or annotation.get('/Subtype') != '/Link':
            continue
        action = body(annotation.get('/A')) or {}
        address = re.sub(r'^[ub]:', '', action.get('/URI', ''))
        found.append((address, [float(v) for v in annotation.get('/Rect', [])]))
    return found


def words_with_boxes(path, password):
    """(word, x0, y0, x1, y1, page height) as pdftotext -bbox places them, top-down."""
    r = run(['pdftotext', '-bbox'] + password_args('-upw', password) + [path, '-'])
    words, height = [], 0.0
    for line in r.stdout.decode('utf-8', 'replace').splitlines():
        page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', line)
        if page:
            height = float(page.group(2))
        word = re.search(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', line)
        if word:
            x0, y0, x1, y1 = (float(word.group(i)) for i in range(1, 5))
            words.append((word.group(5), x0, y0, x1, y1, height))
    return words


def link_problems(path, password):
    """Each link must cover a word that is its address (the scheme aside): the word's middle lies
    inside the link's rectangle."""
    problems = []
    words = words_with_boxes(path, password)
    for address, rect in link_annotations(path, password) or []:
        shown = re.sub(r'^[a-z]+://', '', address)
        if len(rect) != 4:
            problems.append('the link to %s has no rectangle' % address)
            continue
        left, right = min(rect[0], rect[2]), max(rect[0], rect[2])
        low, high = min(rect[1], rect[3]), max(rect[1], rect[3])
        covered = False
        for text, x0, y0, x1, y1, height in words:
            if shown not in text:
                continue
            mx, my = (x0 + x1) / 2, height - (y0 + y1) / 2
            covered = covered or (left <= mx <= right and low <= my <= high)
        if not covered:
            problems.append('the link to %s at %s covers no word %r' % (address, rect, shown))
    return problems


def check_security(path, expect, fail):
    user = expect['user'].encode('cp1252')
    # Without an owner password the user password is the owner's too.
    owner = None if 'owner-random' in expect else expect['owner'].encode('cp1252') or user
    bits = int(expect['bits'])
    shown = run([b'qpdf', b'--password=' + user, b'--show-encryption-key', b'--show-encryption', path.encode()])
    lines = shown.stdout.decode('latin-1')
    if 'R = %d\n' % (2 if bits == 40 else 3) not in lines:
        fail('qpdf shows another revision than %d bits need:\n%s' % (bits, lines))
    key = re.search(r'Encryption key = ([0-9a-f]+)', lines)
    if not key or len(key.group(1)) * 4 != bits:
        fail('qpdf finds a key of %s, asked for %d bits' % (key and len(key.group(1)) * 4, bits))
    for problem in permission_problems(lines, expect['denied'].split(), bits):
        fail(problem)

    def text(option, password):
        return run(['pdftotext'] + password_args(option, password) + [path, '-'])

    opened = text('-upw', user)
    if opened.returncode != 0 or b'Einleitung' not in opened.stdout:
        fail('pdftotext -upw does not read it with the user password: rc %d' % opened.returncode)
    if owner is not None:
        r = text('-opw', owner)
        if r.returncode != 0 or r.stdout != opened.stdout:
            fail('pdftotext -opw does not read it with the owner password: rc %d' % r.returncode)
        r = run([b'qpdf', b'--password=' + owner, b'--show-encryption', path.encode()])
        if b'Supplied password is owner password' not in r.stdout:
            fail('qpdf does not take the owner password as the owner\'s:\n%s' % r.stdout.decode('latin-1'))
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'decrypted.pdf')
        r = run([b'qpdf', b'--password=' + user, b'--decrypt', path.encode(), out.encode()])
        if r.returncode != 0 or run(['pdftotext', out, '-']).stdout != opened.stdout:
            fail('qpdf --decrypt with the user password: rc %d %s' % (r.returncode, r.stderr))
        if user:
            refused = [('qpdf --decrypt', run([b'qpdf', b'--password=' + WRONG, b'--decrypt', path.encode(),
                                               os.path.join(tmp, 'wrong.pdf').encode()])),
                       ('pdftotext -upw', text('-upw', WRONG)), ('pdftotext without a password', text(None, None))]
            for tool, r in refused:
                if r.returncode == 0:
                    fail('%s opens it with a wrong password' % tool)
        elif text(None, None).returncode != 0:
            fail('pdftotext does not read it without a password, though it has no user password')
    return user


def check(path):
    failures = []

    def fail(text):
        failures.append('%s: %s' % (path, text))

    expect = read_expect(path + '.expect', 'cp1252')
    password = check_security(path, expect, fail) if 'bits' in expect else None
    if 'bits' not in expect and b'/Encrypt' in open(path, 'rb').read():
        fail('encrypted, though no encryption was asked for')
    failures += check_pdf(path, password)
    if any(key in expect for key in INFO_KEYS):
        rc, fields = info_fields(path, password)
        for key, name in INFO_KEYS.items():
            if key in expect and fields.get(name, '') != expect[key]:
                fail('pdfinfo (rc %d) shows %s %r, expected %r' % (rc, name, fields.get(name), expect[key]))
    if 'uris' in expect:
        links = link_annotations(path, password)
        found = None if links is None else sorted(address for address, _ in links)
        if found != sorted(expect['uris'].split()):
            fail('the link addresses are %s, expected %s' % (found, expect['uris'].split()))
        for problem in link_problems(path, password):
            fail(problem)
    return failures


if __name__ == '__main__':
    names = sys.argv[2:]
    sys.exit(main(sys.argv[1], names + [name + '.expect' for name in names], check))
