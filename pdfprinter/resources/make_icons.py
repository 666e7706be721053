#!/usr/bin/env python3
"""Writes the package's small icons (16x16, 32 bits, one plain coloured square with a frame each),
the hand cursor of the web links and the image of the Print button."""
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


# The hand of the web links: X outline, . inside, anything else lets the screen show through. The
# hot spot is the tip of the pointing finger.
HAND = [
    '     XX',
    '    X..X',
    '    X..X',
    '    X..X',
    '    X..X',
    '    X..XXX',
    '    X..X..XXX',
    '    X..X..X..XX',
    ' XX X..X..X..X.X',
    'X..XX........X.X',
    'X...X..........X',
    ' X...X.........X',
    '  X............X',
    '  X...........X',
    '   X..........X',
    '    X........X',
    '    X........X',
    '    XXXXXXXXXX',
]
HAND_HOT_SPOT = (5, 0)


def cursor(art, hot_spot):
    """A 32x32 monochrome cursor: XOR bits over the AND mask, both 1 bit per pixel, bottom row first."""
    size = 32
    xor_rows, and_rows = [], []
    for y in range(size - 1, -1, -1):
        line = art[y] if y < len(art) else ''
        xor_bits = and_bits = 0
        for x in range(size):
            c = line[x] if x < len(line) else ' '
            bit = 1 << (size - 1 - x)
            if c == '.':
                xor_bits |= bit  # white: mask 0, colour 1
            elif c != 'X':
                and_bits |= bit  # transparent: mask 1, colour 0; outline: both 0 (black)
        xor_rows.append(struct.pack('>I', xor_bits))
        and_rows.append(struct.pack('>I', and_bits))
    palette = bytes((0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0))
    bits = b''.join(xor_rows) + b''.join(and_rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, len(bits), 0, 0, 2, 0)
    image = header + palette + bits
    entry = struct.pack('<BBBBHHII', size, size, 0, 0, hot_spot[0], hot_spot[1], len(image), 22)
    return struct.pack('<HHH', 0, 2, 1) + entry + image


# The Print button's printer, 16x16 in 16 colours: K black, d dark grey, g light grey, w white,
# n green. The light grey (192, 192, 192) and the dark grey (128, 128, 128) become the button's
# face and shadow colours when the button loads the image.
PRINTER = [
    'gggggggggggggggg',
    'ggggKKKKKKKggggg',
    'ggggKwwwwwKggggg',
    'ggggKwwwwwKggggg',
    'ggKKKKKKKKKKKggg',
    'gKdddddddddddKgg',
    'gKdddddddddndKgg',
    'gKdddddddddddKgg',
    'gKdddddddddddKgg',
    'gKdKKKKKKKKKdKgg',
    'gKdKwwwwwwwKdKgg',
    'gKKKwwwwwwwKKKgg',
    'gggKwwwwwwwKgggg',
    'gggKKKKKKKKKgggg',
    'gggggggggggggggg',
    'gggggggggggggggg',
]
PRINTER_COLOURS = {'K': (0, 0, 0), 'd': (128, 128, 128), 'g': (192, 192, 192), 'w': (255, 255, 255),
                   'n': (0, 160, 0)}


def bitmap(art, colours):
    """A 4-bit BMP file of the picture, bottom row first."""
    keys = list(colours)
    width, height = len(art[0]), len(art)
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in (colours[k] for k in keys))
    palette += bytes(4 * (16 - len(keys)))
    stride = (width * 4 + 31) // 32 * 4
    rows = b''
    for line in reversed(art):
        row = bytearray(stride)
        for x, c in enumerate(line):
            row[x // 2] |= keys.index(c) << (0 if x % 2 else 4)
        rows += bytes(row)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(rows), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    return struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset) + info + palette + rows


def main(folder):
    for number, rgb in COLOURS.items():
        with open('%s/qf_icon_%d.ico' % (folder, number), 'wb') as f:
            f.write(icon(rgb))
    with open('%s/qf_cursor_6.cur' % folder, 'wb') as f:
        f.write(cursor(HAND, HAND_HOT_SPOT))
    with open('%s/qf_bitmap_1022.bmp' % folder, 'wb') as f:
        f.write(bitmap(PRINTER, PRINTER_COLOURS))


if __name__ == '__main__':
    main(sys.argv[1])
