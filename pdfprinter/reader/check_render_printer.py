#!/usr/bin/env python3
"""Checks the PostScript files render_printer_test printed through the page renderer on Wine's
PostScript printer, once clipping through the driver's path escapes and once with clip regions.
Each file is rendered with Ghostscript and its pixels are compared with the pages the test drew:
  1. the whole page filled black under a triangular clip path;
  2. inside a saved clip state the lower half of the triangle filled black, after the restore the
     upper half grey, clipped by the triangle again;
  3. one-bit pictures: ANDed with an all-black colour table (zero bits white, one bits black); the
     brush through the zero bits of a black-on-white picture, red (zero bits red, one bits white)
     and white (zero bits white, one bits black).
Usage: check_render_printer.py FOLDER (with render_escapes.ps, render_regions.ps and geometry.txt).
"""
import os
import subprocess
import sys
import tempfile

RES = 50  # rendering resolution, dots per inch
JOB_DPI = 100  # page units per inch of the printed job
FILES = ["render_escapes.ps", "render_regions.ps"]

WHITE, BLACK, GREY, RED = (255, 255, 255), (0, 0, 0), (128, 128, 128), (255, 0, 0)

# Page, point in page units, colour expected there.
POINTS = [
    (1, (300, 400), BLACK), (1, (300, 130), BLACK), (1, (120, 530), BLACK), (1, (480, 530), BLACK),
    (1, (100, 150), WHITE), (1, (520, 150), WHITE), (1, (300, 580), WHITE), (1, (60, 400), WHITE),
    (2, (300, 450), BLACK), (2, (300, 200), GREY), (2, (300, 120), GREY),
    (2, (100, 150), WHITE), (2, (80, 450), WHITE), (2, (530, 450), WHITE), (2, (300, 580), WHITE),
    (3, (200, 110), WHITE), (3, (400, 110), BLACK), (3, (200, 290), RED), (3, (400, 290), WHITE),
    (3, (200, 470), WHITE), (3, (400, 470), BLACK), (3, (50, 50), WHITE), (3, (550, 290), WHITE),
]


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError(f"{path}: not an 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_file(path, geometry, work):
    dpi, off_x, off_y = geometry
    errors = []
    if not os.path.getsize(path):
        return [f"{path}: empty"]
    name = os.path.splitext(os.path.basename(path))[0]
    out = os.path.join(work, name + "-%d.ppm")
    run = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", f"-r{RES}",
                          f"-sOutputFile={out}", path], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"{path}: Ghostscript failed: {run.stderr.strip()}"]
    pages = {}
    for n in range(1, 4):
        ppm = out % n
        if not os.path.exists(ppm):
            errors.append(f"{name}: page {n} missing")
            continue
        pages[n] = read_ppm(ppm)
    if os.path.exists(out % 4):
        errors.append(f"{name}: more than three pages")

    def to_pixel(u, offset):
        return round((u * dpi / JOB_DPI + offset) * RES / dpi)

    def pixel(page, x, y):
        width, _, data = pages[page]
        i = 3 * (y * width + x)
        return tuple(data[i:i + 3])

    for page, (ux, uy), want in POINTS:
        if page not in pages:
            continue
        got = pixel(page, to_pixel(ux, off_x), to_pixel(uy, off_y))
        if not near(got, want):
            errors.append(f"{name}: page {page} at ({ux}, {uy}): {got}, expected {want}")

    # The first page's ink covers the triangle (half of 500 x 500 units) and nothing else.
    if 1 in pages:
        left, right = to_pixel(0, off_x), to_pixel(600, off_x)
        top, bottom = to_pixel(0, off_y), to_pixel(600, off_y)
        dark = sum(1 for y in range(top, bottom) for x in range(left, right) if sum(pixel(1, x, y)) < 384)
        share = dark / ((right - left) * (bottom - top))
        want = 0.5 * 500 * 500 / (600 * 600)
        if abs(share - want) > 0.02:
            errors.append(f"{name}: page 1 is {share:.3f} black, the triangle {want:.3f}")
    return errors


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "geometry.txt")) as f:
        geometry = tuple(int(v) for v in f.read().split())
    errors = []
    with tempfile.TemporaryDirectory() as work:
        for name in FILES:
            errors += check_file(os.path.join(folder, name), geometry, work)
    for e in errors:
        print("FAIL:", e)
    print(f"{len(POINTS)} points and the triangle's area checked in {len(FILES)} files, {len(errors)} failures")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
