#!/usr/bin/python3
"""Spool streams as the kernel-mode driver writes them, for the spooler-side job writer's tests.

make_spool_streams.py FOLDER

The content is a one-page document in the user-mode writer's framing (signature, header, document
and page records, deflated drawing records, a run-length bitmap, the trailer with its page table
and title); the kernel form differs only where the driver could not know a length in advance: the
header word is 0x8000000C, the placeholders stay 0, and (offset, value) pairs in patch-list records
(at most 100 pairs each) stand before the trailer's end. Written into FOLDER:
  stream.bin        the job stream (the settings prefix is the test's), two patch lists
  expected.qf       the job file the writer must make of it: patches applied, lists gone
  plain.bin         a stream without deflated records or bitmaps, so without a patch list
  past_end.bin      stream.bin with one more pair that names an offset past the file's end
  into_trailer.bin  stream.bin with one more pair that names the trailer's first bytes
"""
import os
import struct
import sys
import zlib

KERNEL_WORD = 0x8000000C
DRIVER_VERSION = 558
PAIRS_PER_LIST = 100
(END_OF_DATA, HEADER, DOC_START, DOC_END, PAGE_START, PAGE_END, DIB, TEXT, TOC, TITLE,
 PATCH_LIST, TRAILER_END) = (0, 1, 2, 3, 5, 6, 18, 20, 21, 23, 32, 38)


def head(kind, length):
    """The head a writer uses for a stored body: one byte, then u16, then u32 lengths."""
    if length < 254:
        return bytes([kind, length])
    if length <= 0xFFFF:
        return bytes([kind, 254]) + struct.pack("<H", length)
    return bytes([kind, 255, 0]) + struct.pack("<I", length)


class Stream:
    def __init__(self):
        self.data = bytearray(b"TAVN")
        self.patches = []
        self.longest = 0

    def record(self, kind, body=b""):
        self.data += head(kind, len(body)) + body
        self.longest = max(self.longest, len(body))

    def deflated(self, kind, body):
        """A record whose body is raw deflate (codec 2): both lengths are patched."""
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(body) + packer.flush()
        self.data += bytes([kind, 255, 2])
        at = len(self.data)
        self.data += b"\0" * 8 + packed
        self.patches += [(at, len(packed)), (at + 4, len(body))]
        self.longest = max(self.longest, len(body))

    def packed_bitmap(self, placement, width, height, bits):
        """A bitmap whose run-length bits went through the staging buffer: the record's length and
        the header's image size (41 bytes behind the length) are patched."""
        self.data += bytes([DIB, 255, 0])
        at = len(self.data)
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, 0, 2835, 2835, 0, 0)
        body = placement + info + bits
        self.data += b"\0" * 4 + body
        self.patches += [(at, len(body)), (at + 41, len(bits))]
        self.longest = max(self.longest, len(body))


def document(with_patches):
    s = Stream()
    s.record(HEADER, struct.pack("<IH", KERNEL_WORD, DRIVER_VERSION))
    s.record(DOC_START)
    page = len(s.data)
    s.record(PAGE_START)
    for line in range(60):
        text = ("Zeile %d: Der Auftrag kommt aus dem Spooler, Seite 1. " % line * 5).encode("utf-16-le")
        body = struct.pack("<hhI", 100, 100 + 40 * line, len(text)) + text
        if with_patches:
            s.deflated(TEXT, body)
        else:
            s.record(TEXT, body)
    if with_patches:
        bits = bytes([4, 0x11, 4, 0x22, 0, 0]) * 8 + bytes([0, 1])
        s.packed_bitmap(struct.pack("<hhhhhhhhB", 10, 10, 74, 74, 0, 0, 8, 8, 0), 8, 8, bits)
    s.record(PAGE_END)
    s.record(DOC_END)
    s.record(END_OF_DATA)
    trailer = len(s.data)
    toc = struct.pack("<HIIIIIIIH", 5, 1, s.longest, 0, 0, 0, 0, 0, 300)
    toc += struct.pack("<4h4hI", 0, 0, 2400, 3300, 0, 0, 0, 0, 1)
    toc += struct.pack("<IhBBhh4h4h", page, 9, 1, 0, 2480, 3508, 0, 0, 2480, 3508, 100, 100, 2400, 3300)
    s.record(TOC, toc)
    s.record(TITLE, "Auftrag aus dem Spooler\0".encode("utf-16-le"))
    return s, trailer


def finish(s, trailer, extra=()):
    """The stream with its patch lists and trailer end, and the job file the writer makes of it
    (none when an extra pair is one the writer refuses)."""
    pairs = s.patches + list(extra)
    stream = bytearray(s.data)
    first_list = len(stream)
    for i in range(0, len(pairs), PAIRS_PER_LIST):
        stream += head(PATCH_LIST, 8 * len(pairs[i:i + PAIRS_PER_LIST]))
        for offset, value in pairs[i:i + PAIRS_PER_LIST]:
            stream += struct.pack("<II", offset, value)
    end = bytes([TRAILER_END, 4]) + struct.pack("<I", trailer)
    stream += end
    if not pairs:
        return bytes(stream), bytes(stream)
    if extra:
        return bytes(stream), None
    job = bytearray(s.data)
    for offset, value in pairs:
        assert offset + 4 <= trailer
        job[offset:offset + 4] = struct.pack("<I", value)
    job += end
    assert len(job) == first_list + 6 < len(stream)
    return bytes(stream), bytes(job)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    s, trailer = document(True)
    assert PAIRS_PER_LIST < len(s.patches) < 2 * PAIRS_PER_LIST, "two patch lists"
    stream, job = finish(s, trailer)
    plain, plain_job = finish(*document(False))
    assert plain == plain_job
    past_end, _ = finish(s, trailer, [(0x7FFFFFF0, 1)])
    into_trailer, _ = finish(s, trailer, [(trailer, 0)])
    files = {"stream.bin": stream, "expected.qf": job, "plain.bin": plain, "past_end.bin": past_end,
             "into_trailer.bin": bytes(into_trailer)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
