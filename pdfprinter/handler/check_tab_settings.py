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
  uris URI...     the link annotations' addresses, in any order (none: no link at all)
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


def link_addresses(path, password):
    args = ['qpdf', '--json=2', '--json-key=qpdf'] + ([b'--password=' + password] if password is not None else [])
    r = run(args + [path])
    if r.returncode != 0:
        return None
    found = []
    for value in json.loads(r.stdout)['qpdf'][1].values():
        body = value.get('value') if isinstance(value, dict) else None
        if isinstance(body, dict) and '/URI' in body:
            found.append(re.sub(r'^[ub]:', '', body['/URI']))
    return sorted(found)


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
        found = link_addresses(path, password)
        if found != sorted(expect['uris'].split()):
            fail('the link addresses are %s, expected %s' % (found, expect['uris'].split()))
    return failures


if __name__ == '__main__':
    names = sys.argv[2:]
    sys.exit(main(sys.argv[1], names + [name + '.expect' for name in names], check))
