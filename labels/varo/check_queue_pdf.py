#!/usr/bin/env python3
"""Checks the PDFs the label program printed end to end (druck_pdf_test.sh), with tools we did not
write: qpdf --check passes; pdftotext -bbox finds every record's texts, and nothing else, where the
layout's millimetres, the label format, the rows per sheet and the start row put them; every barcode
of a page rendered by pdftoppm reads with zbarimg as its record's text; every label's picture is in
the PDF once (pdfimages -list: its size, as many on a page as labels), with the pixels of the file the
layout names (pdfimages), where the layout puts it (mutool's trace of the page); the pages are as many
as the labels fill, each the size of the sheet the label formats are laid out on (A4).

The places follow the print run's scale: millimetres across from the printable area's left edge;
down, the printable height Hp is divided into Hp + 20 units. Label rows lie (label height + 3 mm)
apart; custom formats set their columns a label width apart. The printable area comes from the
printer (<queue>.json, as the printer reported it), everything else from the layout file and the
records below. The folder holds each queue's PDF and sheet and nothing else.

Usage: check_queue_pdf.py <source tree> <folder with the PDFs>
"""
import configparser
import csv
import datetime
import glob
import html
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

SRC, OUT = Path(sys.argv[1]), Path(sys.argv[2])


def demo_records():
    with open(SRC / "demo/patienten.csv", encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter=";"))


# One table per queue: the layout it prints with, its records in queue order, the start row the
# print command takes for the whole queue, and the pages that come out.
QUEUES = {
    "demo": dict(layout=SRC / "demo/Demo.lay", records=demo_records(), start_row=0, pages=2),
    "warteschlange": dict(
        layout=SRC / "tests/fixtures/label_queue.lay",
        records=[
            {"id": "1", "Name": "Meier", "Vorname": "Anna", "aMedikation": "Ramipril 5 mg"},
            {"id": "2", "Name": "Müller", "Vorname": "Jürgen", "aMedikation": "Größe 10% Salbe"},
            {"id": "3", "Name": "Öztürk", "Vorname": "", "aMedikation": ""},
        ],
        start_row=0,
        pages=1,
    ),
}

A4 = (210.0, 297.0)
PT = 72 / 25.4
# A text's box starts where the run put its top left corner, within this much (points): a fraction
# of the 5 mm between the demo's lines.
TOLERANCE = 2.0
# The named label formats used here: label height (mm); rows per sheet follow from the height.
NAMED_HEIGHTS = {"10,5* 7,40 cm (Hochformat)": 75.0, "10,5*14,80 cm (Hochformat)": 150.0}
# Object kinds of a layout: key, count key, what the content names, the content's key suffix.
KINDS = [
    ("txtFields", "Felder", "column", ""),
    ("Lbl_txtfields", "LBL_Felder", "text", ""),
    ("Kombi_txtFields", "Kombi_Felder", "combination", ""),
    ("picBarCode", "picBarCode", "barcode column", ""),
    ("lbl_picBarCode", "lbl_picBarCode", "barcode text", ""),
    ("Img_eigene_Datenpfad", "Bilder_GESAMT_Datenpfad", "picture", "_PFAD"),
]
# The pictures the layouts name, by file name, and the scripts of ours that draw them (the program
# folder gets the file from the same script).
PICTURES = {"apothekenkreuz.bmp": SRC / "demo/apothekenkreuz.py"}

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def number(text):
    return float(text.replace(",", "."))


class Layout:
    def __init__(self, path):
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        ini.read(path, encoding="utf-8")
        name = ini["Einstellungen"]["Layout_Name"]
        d = ini["Designer"]
        get = lambda key, default="": d.get(f"{name}_{key}", default)
        fmt = get("Combo_varo_hoehe")
        self.custom = "Benutzerdefiniert" in fmt
        if self.custom:
            self.height, self.width = number(get("benutzerdef_Y")), number(get("benutzerdef_X"))
            self.rows = int(number(get("benutzerdef_anzahl_zeilen")))
            self.columns = max(1, int(number(get("benutzerdef_anzahl_spalten", "1"))))
        else:
            self.height, self.width, self.columns = NAMED_HEIGHTS[fmt], 0.0, 1
            self.rows = {75.0: 4, 150.0: 2}.get(self.height, 1)
        self.top, self.left = number(get("txt_einzug_oben", "0")), number(get("txt_einzug_links", "0"))
        self.objects = []
        for kind, count, meaning, content in KINDS:
            for i in range(1, int(number(get(count, "0"))) + 1):
                self.objects.append(
                    dict(
                        meaning=meaning,
                        content=get(f"{kind}{content} {i}"),
                        top=number(get(f"{kind}_TOP {i}", "0")),
                        left=number(get(f"{kind}_LEFT {i}", "0")),
                        width=number(get(f"{kind}_WIDTH {i}", "0")),
                        height=number(get(f"{kind}_HEIGHT {i}", "0")),
                    )
                )


def value(record, column):
    for k, v in record.items():
        if k.lower() == column.lower():
            return v or ""
    raise KeyError(column)


def bound(obj, record, dates):
    """The object's text on a record's label: a list (one entry per date the run may have taken)."""
    m, c = obj["meaning"], obj["content"]
    if m in ("column", "barcode column"):
        return [value(record, c)]
    if m in ("text", "barcode text"):
        return [c]
    text = re.sub(r"<<([^>]*)>>", lambda g: value(record, g.group(1)), c)
    return [text.replace("#DATUM_HEUTE#", d) for d in dates]


def words_of(pdf):
    out = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True, check=True).stdout.decode("utf-8")
    pages = []
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', out, re.S):
        words = [
            dict(x0=float(w[0]), y0=float(w[1]), x1=float(w[2]), text=html.unescape(w[4]))
            for w in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                                page.group(3))
        ]
        pages.append(dict(width=float(page.group(1)), height=float(page.group(2)), words=words))
    return pages


def picture_file(path):
    """The picture a layout's path names: its width, height and rows from the top (bytes of red, green,
    blue), read from the 24-bit bitmap our script writes for it."""
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    bmp = subprocess.run([sys.executable, str(PICTURES[name])], capture_output=True, check=True).stdout
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
    assert bits == 24 and height > 0, "a 24-bit bitmap stored bottom up"
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        row = bmp[offset + (height - 1 - y) * stride:][:width * 3]
        rows.append(bytes(row[i + 2 - 2 * (i % 3)] for i in range(len(row))))  # blue, green, red -> RGB
    return dict(name=name, width=width, height=height, rows=rows)


def images_of(pdf):
    """Each page's images as pdfimages -list names them: (width, height), in the page's order."""
    out = subprocess.run(["pdfimages", "-list", str(pdf)], capture_output=True, text=True, check=True).stdout
    pages = {}
    for line in out.splitlines()[2:]:
        f = line.split()
        pages.setdefault(int(f[0]) - 1, []).append((int(f[3]), int(f[4])))
    return pages


def image_pixels(pdf, page, work):
    """The images of a page as pdfimages writes them out (PPM, RGB): a list of (width, height, rows)."""
    base = os.path.join(work, f"img{page}")
    subprocess.run(["pdfimages", "-f", str(page + 1), "-l", str(page + 1), str(pdf), base], check=True)
    images = []
    for path in sorted(glob.glob(base + "-*")):
        data = Path(path).read_bytes()
        m = re.match(rb"P([56])\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not m:
            continue  # a JPEG or bilevel image, none of ours
        width, height, depth = int(m.group(2)), int(m.group(3)), 3 if m.group(1) == b"6" else 1
        body = data[m.end():]
        images.append((width, height, [body[y * width * depth:][:width * depth] for y in range(height)]))
    return images


def image_places(pdf):
    """Each page's drawn images as mutool's trace shows them: width, height (pixels) and the box they
    fill on the page (millimetres: left, top, width, height)."""
    out = subprocess.run(["mutool", "draw", "-F", "trace", "-o", "-", str(pdf)], capture_output=True, text=True,
                         check=True).stdout
    pages = []
    for page in re.finditer(r"<page [^>]*>(.*?)</page>", out, re.S):
        places = []
        for m in re.finditer(r'<fill_image [^>]*transform="([^"]*)" width="(\d+)" height="(\d+)"', page.group(1)):
            a, b, c, d, e, f = (float(v) for v in m.group(1).split())
            xs, ys = (e, e + a + c), (f, f + b + d)
            places.append(dict(size=(int(m.group(2)), int(m.group(3))),
                               box=(min(xs) / PT, min(ys) / PT, abs(a + c) / PT, abs(b + d) / PT)))
        pages.append(places)
    return pages


def barcodes(pdf, page, box, work):
    """What zbarimg reads in a box of a page (millimetres: left, top, right, bottom)."""
    dpi = 300
    px = [round(v / 25.4 * dpi) for v in box]
    base = os.path.join(work, "label")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", str(page), "-l", str(page), "-singlefile",
                    "-x", str(px[0]), "-y", str(px[1]), "-W", str(px[2] - px[0]), "-H", str(px[3] - px[1]),
                    str(pdf), base], check=True)
    r = subprocess.run(["zbarimg", "--raw", "-q", base + ".pgm"], capture_output=True)
    return set(r.stdout.decode("utf-8").split("\n")) - {""}


def check(queue, table):
    pdf = OUT / f"{queue}.pdf"
    print(f"== {queue}: {pdf}")
    if not pdf.exists():
        fail(f"{queue}: no PDF")
        return
    q = subprocess.run(["qpdf", "--check", str(pdf)], capture_output=True, text=True)
    if q.returncode != 0 or "WARNING" in q.stdout + q.stderr:
        fail(f"{queue}: qpdf --check: {q.stdout}{q.stderr}")

    layout = Layout(table["layout"])
    sheet = json.loads((OUT / f"{queue}.json").read_text())
    off_x = sheet["offset_x"] / sheet["dpi_x"] * 25.4
    off_y = sheet["offset_y"] / sheet["dpi_y"] * 25.4
    hp = sheet["height"] / sheet["dpi_y"] * 25.4
    # The program took the date when it loaded the layout, shortly before the PDF was written.
    written = datetime.datetime.fromtimestamp(pdf.stat().st_mtime)
    dates = sorted({(written - datetime.timedelta(minutes=m)).strftime("%d.%m.%Y") for m in (0, 10)})

    # Expected: every label's texts and barcodes, on its page and at its place.
    texts, labels = [], []
    per_sheet = (layout.rows - table["start_row"]) * layout.columns
    pages = 0
    for n, record in enumerate(table["records"]):
        page, on_sheet = divmod(n, per_sheet)
        row, column = table["start_row"] + on_sheet // layout.columns, on_sheet % layout.columns
        pages = max(pages, page + 1)
        # The label's band on the sheet: its column, down to where the next row begins.
        left = off_x + layout.left + (layout.width * column if layout.custom else 0)
        top = off_y + row * (layout.height + 3) * hp / (hp + 20)
        right = left + layout.width if layout.custom and layout.columns > 1 else sheet["sheet_width"] / sheet["dpi_x"] * 25.4
        label = dict(page=page, box=(left, top, right, top + (layout.height + 3) * hp / (hp + 20)), codes=set(),
                     pictures=[])
        labels.append(label)
        for obj in layout.objects:
            if obj["meaning"] == "picture":
                x = off_x + layout.left + obj["left"] + (layout.width * column if layout.custom else 0)
                y = off_y + (layout.top + obj["top"] + row * (layout.height + 3)) * hp / (hp + 20)
                label["pictures"].append(dict(file=picture_file(obj["content"]),
                                              box=(x, y, obj["width"], obj["height"] * hp / (hp + 20))))
                continue
            choices = bound(obj, record, dates)
            if obj["meaning"].startswith("barcode"):
                label["codes"].add(choices[0])
                continue
            if not choices[0].strip():
                continue  # an empty field prints nothing
            x = off_x + layout.left + obj["left"] + (layout.width * column if layout.custom else 0)
            y = off_y + (layout.top + obj["top"] + row * (layout.height + 3)) * hp / (hp + 20)
            texts.append(dict(page=page, x=x * PT, y=y * PT, right=(x + obj["width"]) * PT, choices=choices))
    if pages != table["pages"]:
        fail(f"{queue}: the labels fill {pages} pages, the table says {table['pages']}")

    printed = words_of(pdf)
    if len(printed) != table["pages"]:
        fail(f"{queue}: {len(printed)} pages, expected {table['pages']}")
    for i, p in enumerate(printed):
        size = (p["width"] / PT, p["height"] / PT)
        if abs(size[0] - A4[0]) > 0.5 or abs(size[1] - A4[1]) > 0.5:
            fail(f"{queue} page {i + 1}: {size[0]:.1f} x {size[1]:.1f} mm, not A4")
        sheet_mm = (sheet["sheet_width"] / sheet["dpi_x"] * 25.4, sheet["sheet_height"] / sheet["dpi_y"] * 25.4)
        if abs(size[0] - sheet_mm[0]) > 0.5 or abs(size[1] - sheet_mm[1]) > 0.5:
            fail(f"{queue} page {i + 1}: not the printer's sheet {sheet_mm[0]:.1f} x {sheet_mm[1]:.1f} mm")

    worst = [0.0]
    # Each expected text: the words on its line from its left edge to its box's right edge.
    for t in texts:
        if t["page"] >= len(printed):
            fail(f"{queue}: no page {t['page'] + 1} for {t['choices'][0]!r}")
            continue
        words = sorted(
            (w for w in printed[t["page"]]["words"]
             if not w.get("used") and abs(w["y0"] - t["y"]) <= TOLERANCE
             and t["x"] - TOLERANCE <= w["x0"] <= t["right"]),
            key=lambda w: w["x0"],
        )
        got = " ".join(w["text"] for w in words)
        want = [" ".join(c.split()) for c in t["choices"]]
        where = f"page {t['page'] + 1} at ({t['x'] / PT:.1f}, {t['y'] / PT:.1f}) mm"
        if got not in want or abs(words[0]["x0"] - t["x"]) > TOLERANCE:
            near = [(w["text"], round(w["x0"] / PT, 1), round(w["y0"] / PT, 1)) for w in printed[t["page"]]["words"]
                    if abs(w["y0"] - t["y"]) < 10 * PT]
            fail(f"{queue}: {want[0]!r} not found {where}; there: {near}")
            continue
        for w in words:
            w["used"] = True
        worst[0] = max(worst[0], abs(words[0]["x0"] - t["x"]), max(abs(w["y0"] - t["y"]) for w in words))
        print(f"   {where}: {got}")
    print(f"   texts within {worst[0]:.2f} pt of their places")
    for i, p in enumerate(printed):
        rest = [(w["text"], round(w["x0"] / PT, 1), round(w["y0"] / PT, 1)) for w in p["words"] if not w.get("used")]
        if rest:
            fail(f"{queue} page {i + 1}: text the layout does not place: {rest}")

    # Each label's picture: on its page as often as labels show it, with the file's pixels, at its place.
    images, places = images_of(pdf), image_places(pdf)
    worst = [0.0]
    with tempfile.TemporaryDirectory() as work:
        for page in range(len(printed)):
            want = [p for label in labels if label["page"] == page for p in label["pictures"]]
            for size in sorted({(p["file"]["width"], p["file"]["height"]) for p in want}):
                count = sum(1 for p in want if (p["file"]["width"], p["file"]["height"]) == size)
                got = images.get(page, []).count(size)
                if got != count:
                    fail(f"{queue} page {page + 1}: {got} images of {size[0]} x {size[1]} pixels, expected {count}")
            pixels = image_pixels(pdf, page, work) if want else []
            for p in want:
                f = p["file"]
                if not any((w, h, rows) == (f["width"], f["height"], f["rows"]) for w, h, rows in pixels):
                    fail(f"{queue} page {page + 1}: no image has the pixels of {f['name']}")
                    break
            page_places = places[page] if page < len(places) else []
            for p in want:
                size = (p["file"]["width"], p["file"]["height"])
                near = [q["box"] for q in page_places if q["size"] == size]
                hit = [b for b in near if all(abs(b[i] - p["box"][i]) * PT <= TOLERANCE for i in range(4))]
                where = "({:.1f}, {:.1f}) mm, {:.1f} x {:.1f} mm".format(*p["box"])
                if not hit:
                    fail(f"{queue} page {page + 1}: {p['file']['name']} not drawn at {where}; images of its size "
                         f"at {[tuple(round(v, 1) for v in b) for b in near]}")
                else:
                    worst[0] = max(worst[0], max(abs(hit[0][i] - p["box"][i]) * PT for i in range(4)))
                    print(f"   page {page + 1} at {where}: {p['file']['name']}")
    if any(label["pictures"] for label in labels):
        print(f"   pictures within {worst[0]:.2f} pt of their places and sizes")

    # Each label's barcodes read within the label's band, and no others on its page.
    with tempfile.TemporaryDirectory() as work:
        for page in range(len(printed)):
            sheet_box = (0, 0, sheet["sheet_width"] / sheet["dpi_x"] * 25.4, sheet["sheet_height"] / sheet["dpi_y"] * 25.4)
            got = barcodes(pdf, page + 1, sheet_box, work)
            want = set().union(*(label["codes"] for label in labels if label["page"] == page))
            if got != want:
                fail(f"{queue} page {page + 1}: barcodes read {sorted(got)}, expected {sorted(want)}")
        for n, label in enumerate(labels):
            if label["page"] >= len(printed):
                continue
            got = barcodes(pdf, label["page"] + 1, label["box"], work)
            if got != label["codes"]:
                fail(f"{queue} label {n + 1}: barcodes read {sorted(got)}, expected {sorted(label['codes'])}")
            else:
                print(f"   label {n + 1} (page {label['page'] + 1}): barcodes {sorted(got)}")


# The folder holds each queue's PDF and sheet and nothing else: a file of a queue no longer printed
# (or a PDF left in a printer's save folder) fails.
sys.path.insert(0, str(SRC / "tests"))
from output_files import compare_files  # noqa: E402

for text in compare_files(str(OUT), [f"{queue}{ext}" for queue in QUEUES for ext in (".pdf", ".json")]):
    fail(text)
for name, table in QUEUES.items():
    check(name, table)
if failures:
    print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
