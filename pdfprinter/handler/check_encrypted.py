"""Checks an encrypted PDF against its twin written without encryption, with tools we did not write.

Beside each encrypted PDF, <name>.pdf.expect says how it was asked for:
  user HEX        the user (open) password's bytes, empty for none
  owner HEX       the owner password's bytes, empty for none
  bits N          40 or 128
  denied WORD...  what readers must refuse: print, copy, change, annotate
  twin NAME       the same document without encryption, NAME.pdf in the same folder
The check computes /O, /U, the file key and every object's key itself (MD5 from hashlib and the RC4
below, never the code under test), holds them against the file and against qpdf, decrypts the
strings and streams with them, and opens the file with qpdf, pdftotext, pdfinfo, mutool and
Ghostscript: with the user and the owner password, and never with a wrong one. Decrypted by qpdf, it
must show its twin's outline (NAME.outline of the twin, check_outline.py).
"""
import base64
import functools
import hashlib
import json
import os
import re
import subprocess
import tempfile
import zlib

from check_outline import check_outline
from pdf_host_check import check_pdf, mutool_password, read_ppm

PADDING = bytes.fromhex('28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A')
WRONG = b'falsch'

# qpdf --show-encryption's lines that each refused permission turns to "not allowed"
# (revision 3 takes the finer ones away with them).
PERMISSION_LINES = {
    'print': ['print low resolution', 'print high resolution'],
    'copy': ['extract for any purpose', 'extract for accessibility'],
    'change': ['modify other', 'modify document assembly'],
    'annotate': ['modify annotations'],
}
# With revision 3 no annotating means no changing either.
IMPLIED = {'annotate': 'change'}


def permission_problems(lines, denied, bits):
    """What qpdf --show-encryption's lines get wrong about the permissions: those denied (and what
    128 bits take away with them) not allowed, every other one allowed."""
    if bits == 128:
        denied = denied + [IMPLIED[word] for word in denied if word in IMPLIED]
    problems = []
    for word, names in PERMISSION_LINES.items():
        for name in names:
            want = 'not allowed' if word in denied else 'allowed'
            if '%s: %s\n' % (name, want) not in lines:
                problems.append('qpdf does not show "%s: %s"' % (name, want))
    return problems


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def md5(data):
    return hashlib.md5(data).digest()


def pad(password):
    return (password + PADDING)[:32]


def owner_value(owner, user, revision, n):
    digest = md5(pad(owner or user))
    if revision >= 3:
        for _ in range(50):
            digest = md5(digest)
    key = digest[:n]
    value = rc4(key, pad(user))
    if revision >= 3:
        for i in range(1, 20):
            value = rc4(bytes(b ^ i for b in key), value)
    return value


def file_key(user, o, p, doc_id, revision, n):
    digest = md5(pad(user) + o + (p & 0xFFFFFFFF).to_bytes(4, 'little') + doc_id)
    if revision >= 3:
        for _ in range(50):
            digest = md5(digest[:n])
    return digest[:n]


def user_value(key, doc_id, revision):
    if revision == 2:
        return rc4(key, PADDING)
    value = rc4(key, md5(PADDING + doc_id))
    for i in range(1, 20):
        value = rc4(bytes(b ^ i for b in key), value)
    return value  # 16 bytes that count; readers ignore the rest


def object_key(key, number):
    return md5(key + number.to_bytes(3, 'little') + b'\0\0')[:min(len(key) + 5, 16)]


def literal(data, at):
    """The bytes of the literal string whose '(' stands at data[at], and the offset behind it."""
    out = bytearray()
    depth = 0
    i = at + 1
    escapes = {ord('n'): 10, ord('r'): 13, ord('t'): 9, ord('b'): 8, ord('f'): 12}
    while True:
        c = data[i]
        if c == ord('\\'):
            d = data[i + 1]
            if d in escapes:
                out.append(escapes[d])
                i += 2
            elif 0x30 <= d <= 0x37:
                m = re.match(rb'[0-7]{1,3}', data[i + 1:i + 4])
                out.append(int(m.group(0), 8) & 255)
                i += 1 + len(m.group(0))
            elif d in b'\r\n':
                i += 2
            else:
                out.append(d)
                i += 2
            continue
        if c == ord('('):
            depth += 1
        elif c == ord(')'):
            if depth == 0:
                return bytes(out), i + 1
            depth -= 1
        out.append(c)
        i += 1


def string_value(body, key):
    """The bytes of the string after /key in an object's body (literal or hex), or None."""
    m = re.search(rb'/' + key + rb' ([(<])', body)
    if not m:
        return None
    if m.group(1) == b'(':
        return literal(body, m.start(1))[0]
    end = body.index(b'>', m.start(1))
    return bytes.fromhex(body[m.start(1) + 1:end].decode())


def objects(data):
    """Object number -> body (behind 'N 0 obj', up to the next object or the table), by the table."""
    xref = int(re.search(rb'startxref\n(\d+)', data[data.rindex(b'trailer'):]).group(1))
    count = int(re.match(rb'xref\n0 (\d+)', data[xref:]).group(1))
    table = data[xref:].split(b'\n', 2)[2]
    offsets = {n: int(table[20 * n:20 * n + 10]) for n in range(1, count)}
    ends = sorted(offsets.values()) + [xref]
    found = {}
    for n, offset in offsets.items():
        end = ends[ends.index(offset) + 1]
        found[n] = data[data.index(b'obj\n', offset) + 4:end]
    return found


def stream_data(objs, body):
    length = int(re.match(rb'\d+', objs[int(re.search(rb'/Length (\d+) 0 R', body).group(1))]).group(0))
    start = body.index(b'stream\r\n') + 8
    return body[start:start + length]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def qpdf_json(path, password):
    args = ['qpdf', '--json=2', '--json-key=qpdf', '--json-stream-data=inline', '--decode-level=none']
    if password is not None:
        args.append(b'--password=' + password)
    r = run(args + [path])
    if r.returncode != 0:
        return None
    return json.loads(r.stdout)['qpdf'][1]


def uris(qpdf_objects):
    return sorted(v['value']['/URI'] for v in qpdf_objects.values()
                  if isinstance(v, dict) and isinstance(v.get('value'), dict) and '/URI' in v['value'])


def text_of(path, option=None, password=None):
    args = ['pdftotext'] + ([option, password] if option else []) + [path, '-']
    return run(args)


def info_lines(path, password=None):
    args = ['pdfinfo', '-enc', 'UTF-8'] + (['-upw', password] if password is not None else []) + [path]
    r = run(args)
    keep = ('Title', 'Subject', 'Keywords', 'Author', 'Creator', 'Producer', 'CreationDate', 'Pages')
    return r.returncode, [line for line in r.stdout.decode('utf-8', 'replace').splitlines() if line.startswith(keep)]


def render(path, password, tmp):
    out = os.path.join(tmp, os.path.basename(path) + '.ppm')
    args = ['mutool', 'draw', '-q', '-r', '72', '-c', 'rgb', '-F', 'pnm', '-o', out]
    if password is not None:
        args += [b'-p', mutool_password(password)]
    r = run(args + [path, '1'])
    return read_ppm(out) if r.returncode == 0 and os.path.exists(out) else None


# What the twin in the clear shows, read once for all the encrypted documents beside it.
@functools.lru_cache(maxsize=None)
def twin_json(twin):
    return qpdf_json(twin, None)


@functools.lru_cache(maxsize=None)
def twin_text(twin):
    return text_of(twin).stdout


@functools.lru_cache(maxsize=None)
def twin_info(twin):
    return info_lines(twin)


@functools.lru_cache(maxsize=None)
def twin_rendering(twin):
    with tempfile.TemporaryDirectory() as tmp:
        return render(twin, None, tmp)


def read_expect(path, encoding=None):
    expect = {}
    with open(path, encoding=encoding) as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition(' ')
            expect[key] = value
    return expect


def check_encrypted(path):
    """A list of failure texts for one encrypted PDF (empty when it holds what its .expect says)."""
    failures = []

    def fail(text):
        failures.append('%s: %s' % (path, text))

    expect = read_expect(path + '.expect')
    user, owner = bytes.fromhex(expect['user']), bytes.fromhex(expect['owner'])
    bits = int(expect['bits'])
    denied = expect['denied'].split()
    twin = os.path.join(os.path.dirname(path), expect['twin'] + '.pdf')
    revision, n = (2, 5) if bits == 40 else (3, 16)

    data = open(path, 'rb').read()
    objs = objects(data)
    trailer = data[data.rindex(b'trailer'):]
    doc_id = bytes.fromhex(re.search(rb'/ID \[<([0-9A-F]{32})>', trailer).group(1).decode())
    encrypt = objs[int(re.search(rb'/Encrypt (\d+) 0 R', trailer).group(1))]
    o, u = string_value(encrypt, b'O'), string_value(encrypt, b'U')
    p = int(re.search(rb'/P (-?\d+)', encrypt).group(1))
    r = int(re.search(rb'/R (\d+)', encrypt).group(1))
    if r != revision:
        fail('/R %d, expected %d' % (r, revision))

    # The values readers test passwords against, and the key, computed here.
    if o != owner_value(owner, user, revision, n):
        fail('/O is not the owner value of the passwords')
    key = file_key(user, o, p, doc_id, revision, n)
    if u[:32 if revision == 2 else 16] != user_value(key, doc_id, revision):
        fail('/U is not the user value of the file key')
    shown = run([b'qpdf', b'--password=' + user, b'--show-encryption-key', b'--show-encryption', path.encode()])
    lines = shown.stdout.decode('latin-1')
    m = re.search(r'Encryption key = ([0-9a-f]+)', lines)
    if not m or bytes.fromhex(m.group(1)) != key:
        fail('qpdf finds the key %s, computed here %s' % (m and m.group(1), key.hex()))
    elif len(key) * 8 != bits:
        fail('a key of %d bits, asked for %d' % (len(key) * 8, bits))
    if 'R = %d\n' % revision not in lines:
        fail('qpdf shows another revision:\n' + lines)
    for problem in permission_problems(lines, denied, bits):
        fail(problem)

    # Strings and streams decrypted with the keys computed here are those of the twin.
    plain = objects(open(twin, 'rb').read())
    plain_json = twin_json(twin)
    for number, body in objs.items():
        for name in (b'Title', b'Subject', b'Author', b'Keywords', b'Creator', b'Producer', b'CreationDate', b'URI'):
            value = string_value(body, name)
            if value is not None and rc4(object_key(key, number), value) != string_value(plain[number], name):
                fail('/%s of object %d does not decrypt to the twin\'s' % (name.decode(), number))
    for password in {user, owner or user}:
        decrypted = qpdf_json(path, password)
        if decrypted is None:
            fail('qpdf --json does not open it with %r' % password)
            continue
        streams = 0
        for name, value in decrypted.items():
            if not (isinstance(value, dict) and 'stream' in value):
                continue
            streams += 1
            number = int(name.split(':')[1].split()[0])
            ours = rc4(object_key(key, number), stream_data(objs, objs[number]))
            if ours != base64.b64decode(value['stream'].get('data', '')):
                fail('stream %d does not decrypt as qpdf decrypts it' % number)
            if value['stream']['dict'].get('/Filter') == '/FlateDecode':
                try:
                    zlib.decompress(ours)
                except zlib.error:
                    fail('stream %d does not inflate after decrypting' % number)
        if streams < 7:
            fail('%d streams, the page has seven kinds' % streams)
        if uris(decrypted) != uris(plain_json) or decrypted['obj:1 0 R'] != plain_json['obj:1 0 R']:
            fail('the Info strings or the link addresses differ from the twin\'s')

    # Decrypted by qpdf, it has the twin's outline: the titles are strings of the outline items.
    twin_outline = twin[:-4] + '.outline'
    if os.path.exists(twin_outline):
        with tempfile.TemporaryDirectory() as tmp:
            decrypted_path = os.path.join(tmp, 'decrypted.pdf')
            r = run([b'qpdf', b'--password=' + user, b'--decrypt', path.encode(), decrypted_path.encode()])
            if r.returncode != 0:
                fail('qpdf --decrypt: rc %d %s' % (r.returncode, r.stderr.decode('latin-1')))
            else:
                failures += ['%s: %s' % (path, f) for f in check_outline(decrypted_path, twin_outline)]

    # Readers open it with either password (the owner's above and here) and refuse a wrong one; an
    # empty user password opens without asking.
    failures += check_pdf(path, user)
    plain_text = twin_text(twin)
    for option, password in (('-upw', user), ('-opw', owner or user)):
        r = text_of(path, option, password)
        if r.returncode != 0 or r.stdout != plain_text:
            fail('pdftotext %s %r: rc %d, text %r' % (option, password, r.returncode, r.stdout[:80]))
    if user:
        refused = [('qpdf', run([b'qpdf', b'--password=' + WRONG, b'--check', path.encode()])),
                   ('pdftotext', text_of(path, '-upw', WRONG)),
                   ('pdftotext without a password', text_of(path))]
        for tool, r in refused:
            if r.returncode == 0:
                fail('%s opens it with a wrong password' % tool)
    elif text_of(path).stdout != plain_text:
        fail('pdftotext does not read it without a password, though it has no user password')
    plain_info = twin_info(twin)
    info = info_lines(path, user)
    if info != plain_info or 'Grüße' not in ' '.join(info[1]):
        fail('pdfinfo shows %s, the twin %s' % (info, plain_info))

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'decrypted.pdf')
        r = run([b'qpdf', b'--password=' + user, b'--decrypt', path.encode(), out.encode()])
        if r.returncode != 0:
            fail('qpdf --decrypt: rc %d %s' % (r.returncode, r.stderr))
        elif text_of(out).stdout != plain_text:
            fail('the decrypted file holds another text')
        r = run([b'qpdf', b'--password=' + WRONG, b'--decrypt', path.encode(), os.path.join(tmp, 'wrong.pdf').encode()])
        if user and r.returncode == 0:
            fail('qpdf --decrypt succeeds with a wrong password')
        mine, theirs = render(path, user, tmp), twin_rendering(twin)
        if mine is None or theirs is None or mine != theirs:
            differing = -1
            if mine and theirs and mine[:2] == theirs[:2]:
                differing = sum(1 for a, b in zip(mine[2], theirs[2]) if a != b)
            fail('mutool draws it unlike the twin (%d bytes differ)' % differing)
    return failures
