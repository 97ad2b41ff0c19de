#!/usr/bin/env python3
"""Draws the page's icons, icon-192.png and icon-512.png, from the same
rectangles as icon.svg (a calculator: body, screen, two rows of keys).

    make_icons.py web/
"""
import os
import struct
import sys
import zlib

# (x, y, width, height, (r, g, b)) on a 48 x 48 grid; later ones paint over earlier ones.
SHAPES = [
    (0, 0, 48, 48, (0x1f, 0x5f, 0xbf)),
    (12, 6, 24, 36, (0x1d, 0x23, 0x30)),
    (15, 9, 18, 12, (0xc8, 0xd8, 0xb0)),
    (17, 12, 10, 2, (0x1d, 0x23, 0x30)),
    (17, 16, 6, 2, (0x1d, 0x23, 0x30)),
] + [(15 + 7 * col, 25 + 5 * row, 4, 3, (0xf6, 0xf7, 0xf9)) for row in range(3) for col in range(3)]


def png(size):
    scale = size / 48
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            colour = (0, 0, 0)
            for sx, sy, w, h, c in SHAPES:
                if sx * scale <= x < (sx + w) * scale and sy * scale <= y < (sy + h) * scale:
                    colour = c
            row += bytes(colour)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def svg():
    rects = "".join(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#{r:02x}{g:02x}{b:02x}"/>'
                    for x, y, w, h, (r, g, b) in SHAPES)
    return f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">{rects}</svg>\n'


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for size in (192, 512):
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(png(size))
    with open(os.path.join(out, "icon.svg"), "w") as f:
        f.write(svg())
