#!/usr/bin/python3
"""Reads the compiled help file with chmlib's own tools (libchm-bin), as a help viewer reads it,
and checks what the package help relies on:
- the file opens at getting_started.html, the topic the package help asks for, under the help's
  title, with the contents and index files named;
- every file of the project file is inside, each page as it stands beside the project;
- every entry of the contents tree and of the index, and every link and picture of every page,
  names a file that is inside;
- every page has a title and an entry in the contents tree.
Usage: check_help.py <qfx2.chm> <folder of the help's sources>"""
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

TOPIC = "getting_started.html"
TITLE = "Quillforge PDF Printer Help"


def system_records(data):
    """The records of the #SYSTEM file: a version word, then code, length and bytes each."""
    records, at = {}, 4
    while at + 4 <= len(data):
        code, length = struct.unpack_from("<HH", data, at)
        records[code] = data[at + 4:at + 4 + length]
        at += 4 + length
    return records


def text(value):
    return value.split(b"\0", 1)[0].decode("cp1252")


def main(chm, sources):
    faults = []
    sources = Path(sources)
    project = (sources / "qfx2.hhp").read_text("cp1252")
    listed = re.search(r"\[FILES\]\s*(.*?)(?:\n\[|\Z)", project, re.S).group(1).split()
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["extract_chmLib", chm, out], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"extract_chmLib failed: {run.stdout}{run.stderr}")
        out = Path(out)
        inside = {p.relative_to(out).as_posix().lower() for p in out.rglob("*") if p.is_file()}

        system = system_records((out / "#SYSTEM").read_bytes())
        expected = {0: "contents.hhc", 1: "index.hhk", 2: TOPIC, 3: TITLE}
        for code, want in expected.items():
            got = text(system.get(code, b""))
            if got != want:
                faults.append(f"#SYSTEM record {code} is {got!r}, not {want!r}")

        for name in listed + ["contents.hhc", "index.hhk"]:
            if name.lower() not in inside:
                faults.append(f"{name} is not inside the help file")
            elif (out / name).read_bytes() != (sources / name).read_bytes():
                faults.append(f"{name} inside the help file differs from its source")

        def names(path, pattern):
            body = (out / path).read_text("cp1252", errors="replace")
            return re.findall(pattern, body, re.I)

        contents = set()
        for nav in ("contents.hhc", "index.hhk"):
            if nav.lower() not in inside:
                continue
            for local in names(nav, r'<param\s+name="Local"\s+value="([^"]+)"'):
                local = local.split("#")[0].lower()
                if nav == "contents.hhc":
                    contents.add(local)
                if local not in inside:
                    faults.append(f"{nav} names {local}, which is not inside")

        pages = sorted(n for n in inside if n.endswith(".html"))
        if TOPIC not in pages:
            faults.append(f"no page {TOPIC}")
        for page in pages:
            if not names(page, r"<title>\s*\S[^<]*</title>"):
                faults.append(f"{page} has no title")
            if page not in contents:
                faults.append(f"{page} has no entry in the contents")
            for target in names(page, r'(?:href|src)="([^"]+)"'):
                if re.match(r"[a-z]+:", target, re.I) or target.startswith("#"):
                    continue
                if target.split("#")[0].lower() not in inside:
                    faults.append(f"{page} links to {target}, which is not inside")

    for f in faults:
        print("FAULT:", f)
    print(f"{len(pages)} pages, {len(contents)} contents entries checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
