#!/usr/bin/env python3
"""Writes the package's icons (each at 32x32 and 16x16 pixels, 32 bits), the hand cursor of the web
links and the image of the Print button."""
import struct
import sys

# The icons are drawn here at 32x32 and 16x16 pixels onto a transparent canvas.
INK = (0x20, 0x20, 0x20)
PAPER = (0xFF, 0xFF, 0xFF)
FOLD = (0xD8, 0xD8, 0xD8)
SHADE = (0x90, 0x90, 0x90)
RED = (0xC8, 0x20, 0x20)
BLUE = (0x20, 0x50, 0xA8)

# Digits and capitals of three by five pixels.
GLYPHS = {
    '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'],
    '3': ['##.', '..#', '.#.', '..#', '##.'],
    'P': ['##.', '#.#', '##.', '#..', '#..'],
    'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'F': ['###', '#..', '##.', '#..', '#..'],
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]  # (r, g, b) or None: transparent

    def put(self, x, y, rgb):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = rgb

    def fill(self, left, top, right, bottom, rgb):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, rgb)

    def frame(self, left, top, right, bottom, rgb):
        for x in range(left, right):
            self.put(x, top, rgb)
            self.put(x, bottom - 1, rgb)
        for y in range(top, bottom):
            self.put(left, y, rgb)
            self.put(right - 1, y, rgb)

    def text(self, x, y, word, rgb, scale=1):
        for glyph in word:
            for row, line in enumerate(GLYPHS[glyph]):
                for col, c in enumerate(line):
                    if c == '#':
                        self.fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, rgb)
            x += 4 * scale

    def page(self, left, top, right, bottom, fold=0):
        """A sheet of paper; `fold` pixels of its top right corner are folded down onto it."""
        self.fill(left, top, right, bottom, PAPER)
        self.frame(left, top, right, bottom, INK)
        if not fold:
            return
        corner = right - 1 - fold  # the fold's left edge
        for i in range(fold + 1):
            for x in range(corner + i + 1, right):
                self.put(x, top + i, None)  # cut away above the diagonal
            for x in range(corner + 1, corner + i):
                self.put(x, top + i, FOLD)
            self.put(corner + i, top + i, INK)  # the page's edge along the diagonal
            self.put(corner, top + i, INK)  # the folded flap's left edge
        for x in range(corner, right):
            self.put(x, top + fold, INK)  # and its bottom edge

    def lines(self, left, top, right, bottom, step):
        for y in range(top, bottom, step):
            self.fill(left, y, right, y + 1, SHADE)


def program_icon(size):
    """The package: a printed page with the red band of a PDF file."""
    c = Canvas(size)
    if size >= 32:
        c.page(5, 1, 27, 31, 6)
        c.lines(9, 10, 23, 19, 3)
        c.fill(3, 20, 29, 29, RED)
        c.text(10, 22, 'PDF', PAPER)
    else:
        c.page(2, 0, 14, 16, 4)
        c.lines(4, 5, 12, 9, 2)
        c.fill(1, 10, 15, 15, RED)
    return c


def orientation_icon(size, kind):
    """The page as it comes out: 14 upright, 15 lying with its top to the left, 16 to the right."""
    c = Canvas(size)
    s = size // 16
    if kind == 14:
        c.page(4 * s, 1 * s, 12 * s, 15 * s, 3 * s)
        c.lines(6 * s, 6 * s, 10 * s, 13 * s, 2 * s)
    else:
        c.page(1 * s, 4 * s, 15 * s, 12 * s, 3 * s)
        c.lines(3 * s, 7 * s, 13 * s, 11 * s, 2 * s)
        # The arrow tells where the page's top went.
        y = 8 * s - 1 if s > 1 else 8
        tip = 3 * s if kind == 15 else 13 * s - 1
        for i in range(3 * s):
            x = tip + i if kind == 15 else tip - i
            for d in range(-i // 2, i // 2 + 1):
                c.put(x, y + d, BLUE)
    return c


def pages_icon(size, order):
    """Stacks of numbered pages: `order` gives the stacks from left to right, each page's number from
    the back to the front. Each page lies a little lower and to the right of the one behind it, so
    that the top strip with its number shows (at 16 pixels the number is a row of dots)."""
    c = Canvas(size)
    small = size < 32
    width = {2: 10, 3: 8}[len(order)] // (2 if small else 1)
    step, drop, height = (1, 3, 9) if small else (2, 7, 16)
    per_stack = len(order[0])
    stack = width + (per_stack - 1) * step
    gap = (size - len(order) * stack) // max(len(order) - 1, 1)
    top = (size - height - (per_stack - 1) * drop) // 2
    for n, numbers in enumerate(order):
        for k, digit in enumerate(numbers):
            left = n * (stack + gap) + k * step
            y = top + k * drop
            c.page(left, y, left + width, y + height)
            if small:
                for i in range(int(digit)):
                    c.put(left + 1 + i, y + 1, BLUE)
            else:
                c.text(left + (width - 3) // 2, y + 1, digit, BLUE)
    return c


def icon_file(canvases):
    """An icon file with one 32-bit image per canvas, its AND mask taken from the transparent pixels."""
    images = []
    for c in canvases:
        size = c.size
        pixels = bytearray()
        mask = bytearray()
        stride = (size + 31) // 32 * 4
        for y in range(size - 1, -1, -1):
            row = bytearray(stride)
            for x in range(size):
                rgb = c.pixels[y][x]
                if rgb is None:
                    pixels += bytes(4)
                    row[x // 8] |= 0x80 >> (x % 8)
                else:
                    pixels += bytes((rgb[2], rgb[1], rgb[0], 0xFF))
            mask += row
        header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
        images.append((size, header + bytes(pixels) + bytes(mask)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for size, image in images:
        directory += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset + len(body))
        body += image
    return directory + body


ICONS = {
    11: lambda size: program_icon(size),
    14: lambda size: orientation_icon(size, 14),
    15: lambda size: orientation_icon(size, 15),
    16: lambda size: orientation_icon(size, 16),
    # Collated: whole copies one after another; not collated: each page's copies together.
    18: lambda size: pages_icon(size, ['123', '123']),
    19: lambda size: pages_icon(size, ['11', '22', '33']),
}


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
    for number, draw in ICONS.items():
        with open('%s/qf_icon_%d.ico' % (folder, number), 'wb') as f:
            f.write(icon_file([draw(32), draw(16)]))
    with open('%s/qf_cursor_6.cur' % folder, 'wb') as f:
        f.write(cursor(HAND, HAND_HOT_SPOT))
    with open('%s/qf_bitmap_1022.bmp' % folder, 'wb') as f:
        f.write(bitmap(PRINTER, PRINTER_COLOURS))


if __name__ == '__main__':
    main(sys.argv[1])
