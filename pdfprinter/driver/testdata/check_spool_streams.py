#!/usr/bin/python3
"""Spool data of the kernel-mode driver build, read apart from the C++ code.

check_spool_streams.py KERNEL_FOLDER USER_FOLDER
    For every KERNEL_FOLDER/NAME.spl: the 848-byte settings prefix (size, version, the wide
    settings block with its signature), then the job stream; the stream's patch records applied
    (each pair must name a u32 written as 0 between the signature and the trailer), the patch
    records replaced by the trailer's end; then the job-file dumper's view of the result compared
    with its view of USER_FOLDER/NAME.qf, the user-mode build's file of the same document. The two
    may differ only in the header word (the user-mode bit) and the application-name record.
"""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "jobfile", "tools"))
import qfdump  # noqa: E402

PREFIX = 848
PATCH_LIST, TRAILER_END, APP_NAME = 32, 38, 24


def apply_patches(stream):
    f = qfdump.JobFile(stream)
    trailer = f.trailer()
    start = struct.unpack_from("<I", stream, len(stream) - 4)[0]
    out = bytearray(stream)
    first = None
    for h in trailer:
        if h["type"] != PATCH_LIST:
            if first is not None:
                raise qfdump.Bad("record %d behind the patches" % h["type"])
            continue
        if first is None:
            first = h["at"]
        body = stream[h["body_at"]:h["end"]]
        if h["codec"] or not 8 <= len(body) <= 800 or len(body) % 8:
            raise qfdump.Bad("patch record of %d bytes" % len(body))
        for offset, value in struct.iter_unpack("<II", body):
            if offset < 4 or offset + 4 > start:
                raise qfdump.Bad("patch at %d outside the records" % offset)
            if out[offset:offset + 4] != b"\0\0\0\0":
                raise qfdump.Bad("patch at %d over written bytes" % offset)
            out[offset:offset + 4] = struct.pack("<I", value)
    if first is None:
        return bytes(out), 0
    pairs = sum(h["stored"] // 8 for h in trailer if h["type"] == PATCH_LIST)
    return bytes(out[:first]) + bytes([TRAILER_END, 4]) + struct.pack("<I", start), pairs


def view(data):
    """The dump without the header word, the application's name and the trailer records' places."""
    f = qfdump.JobFile(data)
    names = {h["at"] for h in f.trailer() if h["type"] == APP_NAME}
    lines = []
    for line in qfdump.dump(data).splitlines():
        if line.startswith("header word="):
            line = re.sub(r"word=\w+ ", "", line)
        elif line.startswith("trailer "):
            at = int(re.search(r"at=(\d+)", line).group(1))
            if at in names:
                continue
            line = re.sub(r"at=\d+ ", "", line)
        lines.append(line)
    return lines


def check(kernel_folder, user_folder):
    failures, seen = [], 0
    for name in sorted(os.listdir(kernel_folder)):
        if not name.endswith(".spl"):
            continue
        seen += 1
        spool = open(os.path.join(kernel_folder, name), "rb").read()
        try:
            size, version = struct.unpack_from("<II", spool)
            if size != PREFIX or version != 1 or len(spool) <= PREFIX:
                raise qfdump.Bad("prefix %d/%d" % (size, version))
            # the wide settings block: dmSize 220 and dmDriverExtra 620 at 68 of it, "QF" behind
            if struct.unpack_from("<HH", spool, 8 + 68) != (220, 620) or spool[8 + 220:8 + 222] != b"QF":
                raise qfdump.Bad("settings block")
            stream = spool[PREFIX:]
            word = qfdump.JobFile(stream).word
            if word != 0x8000000C:
                raise qfdump.Bad("header word %08x" % word)
            patched, pairs = apply_patches(stream)
            user = open(os.path.join(user_folder, name[:-4] + ".qf"), "rb").read()
            if qfdump.JobFile(user).word != 0xC000000C:
                raise qfdump.Bad("user-mode header word")
            mine, theirs = view(patched), view(user)
        except (qfdump.Bad, struct.error, StopIteration, OSError) as e:
            failures.append(name)
            print("%s: %s" % (name, e))
            continue
        if mine != theirs:
            failures.append(name)
            print("%s differs:\n--- kernel\n%s\n--- user mode\n%s" % (name, "\n".join(mine), "\n".join(theirs)))
        else:
            print("%s: %d records, %d patches applied, the same as the user-mode file" % (name, len(mine), pairs))
    print("%d spool streams checked, %d differ" % (seen, len(failures)))
    return 1 if failures or not seen else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1], sys.argv[2]))
