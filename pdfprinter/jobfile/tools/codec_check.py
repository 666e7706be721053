#!/usr/bin/python3
"""Cross-checks the codecs with Python's zlib, on both sides of the Wine test.

make <dir>:  empties the folder and writes streams made by Python (gzip with two members, raw
             deflate, zlib with a 4096-byte window and with the default 32K window) for the test to
             decode.
check <dir>: decodes every stream the test left (<name>.c<id> beside <name>.raw) with Python and
             compares it with the original bytes; the folder holds exactly Python's streams and
             those of every codec and size the test makes.
"""
import os
import shutil
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests"))
from output_files import compare_files  # noqa: E402

WBITS = {1: 31, 2: -15, 3: 12}
GZIP_HEADER = bytes([0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 11])
PYTHON_STREAMS = ["py_gzip_two", "py_gzip_raw", "py_deflate", "py_zlib4k", "py_zlib32k"]
# The sizes the test packs with every codec, from a buffer and (when not empty) from a file ("f").
SIZES = [0, 1, 16384, 32767, 32768, 100000]


def expected_files():
    names = [n + ext for n in PYTHON_STREAMS for ext in (".z", ".raw")]
    for codec in WBITS:
        for n in SIZES:
            for base in ["buf%d_%d" % (codec, n)] + (["buf%d_%df" % (codec, n)] if n else []):
                names += [base + ".raw", base + ".c%d" % codec]
    return names


def sample(n, seed):
    out = bytearray()
    x = seed
    while len(out) < n:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        # runs of text with some noise, so that deflate has work of both kinds
        out += b"Quillforge job %d " % (x % 97) if x & 1 else bytes([x >> 16 & 0xFF])
    return bytes(out[:n])


def compress(data, wbits):
    c = zlib.compressobj(6, zlib.DEFLATED, wbits)
    return c.compress(data) + c.flush()


def make(folder):
    # The start of the run: the test's streams of an earlier run go too.
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    first, second = sample(40000, 1), sample(70001, 2)
    members = {
        "py_gzip_two": (compress(first, 31) + compress(second, 31), first + second),
        "py_gzip_raw": (compress(first, -15), first),
        "py_deflate": (compress(second, -15), second),
        "py_zlib4k": (compress(second, 12), second),
        "py_zlib32k": (compress(first, 15), first),
    }
    assert sorted(members) == sorted(PYTHON_STREAMS)
    for name, (packed, raw) in members.items():
        with open(os.path.join(folder, name + ".z"), "wb") as f:
            f.write(packed)
        with open(os.path.join(folder, name + ".raw"), "wb") as f:
            f.write(raw)


def check(folder):
    seen = 0
    failures = compare_files(folder, expected_files())
    for entry in sorted(os.listdir(folder)):
        base, ext = os.path.splitext(entry)
        if not ext.startswith(".c"):
            continue
        codec = int(ext[2:])
        packed = open(os.path.join(folder, entry), "rb").read()
        if not os.path.exists(os.path.join(folder, base + ".raw")):
            failures.append(f"{entry}: no {base}.raw beside it")
            continue
        raw = open(os.path.join(folder, base + ".raw"), "rb").read()
        seen += 1
        if not raw:
            if packed:
                failures.append(f"{entry}: empty input made {len(packed)} bytes")
            continue
        if codec == 1 and packed[:10] != GZIP_HEADER:
            failures.append(f"{entry}: gzip header {packed[:10].hex()}")
        if codec == 3 and packed[:2] != b"\x48\x89":
            failures.append(f"{entry}: zlib header {packed[:2].hex()}")
        d = zlib.decompressobj(WBITS[codec])
        try:
            out = d.decompress(packed) + d.flush()
        except zlib.error as e:
            failures.append(f"{entry}: {e}")
            continue
        if not d.eof or d.unused_data:
            failures.append(f"{entry}: stream not ended cleanly")
        if out != raw:
            failures.append(f"{entry}: {len(out)} bytes decoded, {len(raw)} expected")
    if seen == 0:
        failures.append("no streams found; did the test run?")
    for f in failures:
        print(f)
    print(f"{seen} streams checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("make", "check"):
        sys.exit("usage: codec_check.py make|check <folder>")
    if sys.argv[1] == "make":
        make(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[2]))
