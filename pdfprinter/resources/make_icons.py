#!/usr/bin/env python3
"""Writes the package's small icons: 16x16, 32 bits, one plain coloured square with a frame each."""
import struct
import sys

COLOURS = {11: (0x20, 0x60, 0xC0), 14: (0x20, 0xA0, 0x40), 15: (0xC0, 0x30, 0x30),
           16: (0xE0, 0xA0, 0x20), 18: (0x80, 0x40, 0xA0), 19: (0x40, 0x40, 0x40)}


def icon(rgb):
    size = 16
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            r, g, b = (0, 0, 0) if edge else rgb
            pixels += bytes((b, g, r, 0xFF))
    mask = bytes(4 * size)  # 1-bit AND mask, rows padded to 32 bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22) + image


def main(folder):
    for number, rgb in COLOURS.items():
        with open('%s/qf_icon_%d.ico' % (folder, number), 'wb') as f:
            f.write(icon(rgb))


if __name__ == '__main__':
    main(sys.argv[1])
