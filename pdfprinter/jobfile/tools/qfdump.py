#!/usr/bin/python3
"""Job-file dumper, written from the format description alone (not from the C++ reader).

qfdump.py FILE.qf            prints the file's header, records, trailer and page table
qfdump.py --compare FOLDER NAME...
                             dumps every FOLDER/*.qf and compares the dump with the C++
                             reader's view of the same file (FOLDER/*.cdump); the folder holds
                             exactly NAME.qf and NAME.cdump for each NAME, and each NAME that has
                             an extension itself (a file the tests leave for another check)
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests"))
from output_files import compare_files  # noqa: E402

WBITS = {1: 31, 2: -15, 3: 12}


class Bad(Exception):
    pass


class JobFile:
    def __init__(self, data):
        self.d = data
        if data[:4] != b"TAVN":
            raise Bad("signature")
        head = self.head(4, 0)
        if head["type"] != 1 or head["stored"] <= 3:
            raise Bad("header")
        body = self.body(head)
        self.word = struct.unpack_from("<I", body)[0]
        self.version = self.word & 0xFFFFFF
        self.unicode = bool(self.word & 0x80000000)
        self.driver = struct.unpack_from("<H", body, 4)[0] if len(body) > 5 else 0
        self.first = head["end"]

    def head(self, at, version):
        d = self.d
        if at + 2 > len(d):
            raise Bad("head beyond the end")
        typ, n = d[at], d[at + 1]
        pos = at + 2
        codec, unpacked = 0, None
        if n <= 253:
            length = n
        elif n == 254:
            length = struct.unpack_from("<H", d, pos)[0]
            pos += 2
        else:
            if version >= 8:
                codec = d[pos]
                pos += 1
            length = struct.unpack_from("<I", d, pos)[0]
            pos += 4
            if version >= 10 and codec:
                unpacked = struct.unpack_from("<I", d, pos)[0]
                pos += 4
        if typ == 31 and length == 0:
            length = 17
        if pos + length > len(d):
            raise Bad("body beyond the end")
        return {"type": typ, "at": at, "body_at": pos, "stored": length, "codec": codec,
                "unpacked": unpacked, "end": pos + length}

    def body(self, h):
        raw = self.d[h["body_at"]:h["end"]]
        if not h["codec"]:
            return raw
        z = zlib.decompressobj(WBITS[h["codec"]])
        out = z.decompress(raw) + z.flush()
        if h["unpacked"] is not None and len(out) != h["unpacked"]:
            raise Bad("unpacked length")
        return out

    def records(self):
        at = self.first
        while True:
            h = self.head(at, self.version)
            yield h
            if h["type"] == 0:
                return
            at = h["end"]

    def trailer(self):
        """The trailer's records; raises Bad unless the trailer has exactly its version's form."""
        d = self.d
        end = len(d) - 4
        t = struct.unpack_from("<I", d, end)[0]
        if t == 0xFFFFFFFF:
            raise Bad("no trailer")
        out = []
        if self.version >= 9:
            if t < self.first or t > end:
                raise Bad("trailer start")
            at = t
            while True:
                if self.version < 11 and at == end:
                    return out
                h = self.head(at, self.version)
                if h["type"] == 38:
                    # record 38 holds the trailer start and is the file's last record (versions 9
                    # and 10 may end with it too, or with the bare offset)
                    if h["end"] != len(d) or self.body(h) != struct.pack("<I", t):
                        raise Bad("record 38")
                    return out
                if h["end"] > end:
                    raise Bad("trailer record runs into the final offset")
                out.append(h)
                at = h["end"]
        # back chain: each record is followed by the u32 offset of its own head, the first one
        # is preceded by a u32 0
        chain = []
        limit = end
        while t:
            h = self.head(t, self.version)
            if h["end"] != limit:
                raise Bad("back chain")
            chain.append(h)
            limit = t - 4
            t = struct.unpack_from("<I", d, limit)[0]
        return chain[::-1]

    def toc(self, trailer):
        rec = next(h for h in trailer if h["type"] == 21)
        b = self.body(rec)
        rect = lambda o: struct.unpack_from("<4h", b, o)
        if self.version >= 5 and struct.unpack_from("<H", b)[0] == 5:
            flags, longest, brushes, fonts = struct.unpack_from("<4I", b, 2)
            res = struct.unpack_from("<H", b, 30)[0]
            count = struct.unpack_from("<I", b, 48)[0]
            pages = []
            for i in range(count):
                o = 52 + 28 * i
                off, paper, orient, pflags, w, l = struct.unpack_from("<IhBBhh", b, o)
                pages.append((off, paper, orient, pflags, w, l, rect(o + 12)))
            return flags, longest, brushes, fonts, res, pages
        # the older layouts: the page setup lives in records 2 and 5
        if self.version < 5:
            brushes, fonts = struct.unpack_from("<2I", b, 0)
            flags, longest, doc, count, first, size = 0, 0, 36, 40, 44, 20
        else:
            fmt = struct.unpack_from("<H", b)[0]
            if fmt == 2:
                flags = 0
                longest, brushes, fonts = struct.unpack_from("<3I", b, 2)
                doc, count, first, size = 50, 54, 58, 20
            elif fmt in (3, 4):
                flags, longest, brushes, fonts = struct.unpack_from("<4I", b, 2)
                doc, count, first, size = 54, 58, 62, 20 if fmt == 3 else 21
            else:
                raise Bad("toc format")
        doc_at = struct.unpack_from("<I", b, doc)[0]
        h = self.head(doc_at, self.version)
        res = struct.unpack_from("<H", self.body(h))[0]
        pages = []
        for i in range(struct.unpack_from("<I", b, count)[0]):
            o = first + size * i
            off = struct.unpack_from("<I", b, o)[0]
            pflags = b[o + 20] if size == 21 else 0
            paper, orient, w, l, page = 0, 0, 0, 0, (0, 0, 0, 0)
            if off:
                s = self.body(self.head(off, self.version))
                paper, orient = struct.unpack_from("<hB", s)
                pl, pt, pr, pb = struct.unpack_from("<4h", s, 3)
                w, l = pr - pl, pb - pt
                page = struct.unpack_from("<4h", s, 11)
            pages.append((off, paper, orient, pflags, w, l, page))
        return flags, longest, brushes, fonts, res, pages


def dump(data):
    f = JobFile(data)
    out = ["header word=%08x version=%d driver=%d" % (f.word, f.version, f.driver)]
    for h in f.records():
        body = f.body(h)
        out.append("record at=%d type=%d stored=%d codec=%d length=%d crc=%08x"
                   % (h["at"], h["type"], h["stored"], h["codec"], len(body), zlib.crc32(body)))
    trailer = f.trailer()
    for h in trailer:
        body = f.body(h)
        out.append("trailer at=%d type=%d length=%d crc=%08x" % (h["at"], h["type"], len(body), zlib.crc32(body)))
    flags, longest, brushes, fonts, res, pages = f.toc(trailer)
    out.append("toc flags=%d longest=%d brushes=%d fonts=%d resolution=%d pages=%d"
               % (flags, longest, brushes, fonts, res, len(pages)))
    for off, paper, orient, pflags, w, l, page in pages:
        out.append("page offset=%d paper=%d orientation=%d flags=%d size=%dx%d page=%d,%d,%d,%d"
                   % ((off, paper, orient, pflags, w, l) + tuple(page)))
    return "\n".join(out) + "\n"


def compare(folder, names):
    expected = [n for n in names if "." in n] + [n + ext for n in names if "." not in n for ext in (".qf", ".cdump")]
    unexpected = compare_files(folder, expected)
    for line in unexpected:
        print(line)
    failures, seen = [], 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".qf"):
            continue
        seen += 1
        try:
            mine = dump(open(os.path.join(folder, name), "rb").read())
        except (Bad, struct.error, StopIteration) as e:
            mine = "bad file: %s\n" % e
        theirs_path = os.path.join(folder, name[:-3] + ".cdump")
        theirs = open(theirs_path, "rb").read().decode("ascii") if os.path.exists(theirs_path) else ""
        if mine != theirs:
            failures.append(name)
            print("%s differs:\n--- python\n%s--- c++\n%s" % (name, mine, theirs))
    print("%d job files compared, %d differ" % (seen, len(failures)))
    return 1 if failures or unexpected or not seen else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--compare":
        sys.exit(compare(sys.argv[2], sys.argv[3:]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.stdout.write(dump(open(sys.argv[1], "rb").read()))
