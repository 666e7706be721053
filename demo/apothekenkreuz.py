#!/usr/bin/env python3
"""Writes the demo's label picture to standard output: a pharmacy cross, green on white, as a 24-bit
Windows bitmap (BMP), the kind the label program's pictures load from a file. The layouts of the demo
and of the end-to-end print test place it on every label; check_queue_pdf.py finds it in the PDF by
its size and compares its pixels with these.

The arms' ends are shaded lighter than their middle, so a picture turned or mirrored on its way into
the PDF does not compare equal.
"""
import struct
import sys

WIDTH, HEIGHT = 48, 40
ARM = 12  # the arms' thickness, pixels

WHITE = (255, 255, 255)
GREEN = (0, 136, 68)
LIGHT = (96, 192, 128)


def pixel(x, y):
    """The colour (red, green, blue) of a pixel, counted from the top left corner."""
    across = abs(2 * y + 1 - HEIGHT) < ARM
    down = abs(2 * x + 1 - WIDTH) < ARM
    if not (across or down):
        return WHITE
    # The left arm's end and the top arm's end are lighter.
    return LIGHT if (across and x < 6) or (down and y < 6) else GREEN


def rows():
    """The picture's rows from the top, each as bytes of red, green, blue."""
    return [bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT)]


def bmp():
    stride = (WIDTH * 3 + 3) & ~3
    pad = bytes(stride - WIDTH * 3)
    # A bitmap keeps its rows from the bottom up, each pixel as blue, green, red.
    data = b"".join(bytes(r[i + 2 - 2 * (i % 3)] for i in range(len(r))) + pad for r in reversed(rows()))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


if __name__ == "__main__":
    sys.stdout.buffer.write(bmp())
