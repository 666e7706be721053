#!/usr/bin/python3
"""Host check of a job file that the spooler-side job writer wrote under Wine.

check_written_jobs.py JOBS STREAMS

JOBS holds written.qf, the job file the dispatcher was handed for STREAMS/stream.bin. The
independent dumper (qfdump.py, written from the format description) must read it whole: the
deflated records unpack to the lengths the patches put in, the trailer is the user-mode form (no
patch list, the trailer end the file's last record), the page table names the one page; and its
dump is the dump of the expected job file. The kernel stream itself still carries its patch lists.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "jobfile", "tools"))
import qfdump  # noqa: E402

PATCH_LIST = 32


def main():
    jobs, streams = sys.argv[1], sys.argv[2]
    written = open(os.path.join(jobs, "written.qf"), "rb").read()
    expected = open(os.path.join(streams, "expected.qf"), "rb").read()
    stream = open(os.path.join(streams, "stream.bin"), "rb").read()
    problems = []
    try:
        dump = qfdump.dump(written)
    except (qfdump.Bad, struct.error, StopIteration) as e:
        print("the written job file is not readable: %s" % e)
        return 1
    f = qfdump.JobFile(written)
    if f.word != 0x8000000C:
        problems.append("header word %08x" % f.word)
    records = list(f.records())
    packed = [h for h in records if h["codec"] == 2]
    if len(packed) != 60:
        problems.append("%d deflated records, 60 expected" % len(packed))
    for h in packed:
        if len(f.body(h)) != h["unpacked"] or h["stored"] == 0:
            problems.append("record at %d: lengths not patched" % h["at"])
    trailer = f.trailer()
    if any(h["type"] == PATCH_LIST for h in trailer):
        problems.append("a patch list is left in the trailer")
    pages = f.toc(trailer)[5]
    if len(pages) != 1:
        problems.append("%d pages" % len(pages))
    if dump != qfdump.dump(expected):
        problems.append("the dump differs from the expected job file's")
    lists = [h for h in qfdump.JobFile(stream).trailer() if h["type"] == PATCH_LIST]
    if len(lists) != 2:
        problems.append("the kernel stream has %d patch lists, 2 expected" % len(lists))
    if len(written) >= len(stream):
        problems.append("the job file did not shrink: %d bytes of %d" % (len(written), len(stream)))
    for p in problems:
        print(p)
    print("written.qf: %d records, %d trailer records, %d bytes; %d problems"
          % (len(records), len(trailer), len(written), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
