#!/usr/bin/env python3
"""Reference for pdf_benchmark and convert_benchmark: the same 1,000 pages of 200 paths
(benchmark_scene.h) written to PDF by cairo (python3-cairo), with the same generator, colours and
widths. Runs natively on the host."""
import sys
import time
import os

import cairo

PAGES, PATHS = 1000, 200


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state >> 8

    def unit(self):
        return (self.next() & 0xFFFF) / 65535.0


def main(path):
    t0 = time.monotonic()
    surface = cairo.PDFSurface(path, 612, 792)
    ctx = cairo.Context(surface)
    for page in range(PAGES):
        for i in range(PATHS):
            r = Lcg(page * 1000 + i)
            red, green, blue = r.next() & 255, r.next() & 255, r.next() & 255
            width = 0.5 + 3.5 * r.unit()
            pts = [(20 + 572 * r.unit(), 20 + 752 * r.unit()) for _ in range(4)]
            ctx.set_source_rgb(red / 255, green / 255, blue / 255)
            kind = i % 3
            if kind == 0:
                ctx.set_line_width(width)
                ctx.move_to(*pts[0])
                for p in pts[1:]:
                    ctx.line_to(*p)
                ctx.stroke()
            elif kind == 1:
                ctx.set_line_width(width)
                ctx.move_to(*pts[0])
                ctx.curve_to(pts[1][0], pts[1][1], pts[2][0], pts[2][1], pts[3][0], pts[3][1])
                ctx.stroke()
            else:
                ctx.rectangle(pts[0][0], pts[0][1], 10 + 60 * r.unit(), 10 + 60 * r.unit())
                ctx.fill()
        ctx.show_page()
    surface.finish()
    secs = time.monotonic() - t0
    print('%-44s %5d pages  %8.3f s  %8.1f pages/s  %8.1f KB' % (
        'cairo %s (host Python)' % cairo.cairo_version_string(), PAGES, secs, PAGES / secs,
        os.path.getsize(path) / 1024.0))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'pdf_benchmark_cairo.pdf')
