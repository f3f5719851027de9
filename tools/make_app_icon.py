#!/usr/bin/env python3
"""Draws the launcher's window icon: ui/icons/halvo_launcher.png.

A 256 x 256 RGBA PNG: a rounded square with a dark-blue diagonal gradient and the product
initial "H" in light blue. Run it again only to change the artwork; the PNG is committed.
"""

import os
import struct
import sys
import zlib

SIZE = 256
RADIUS = 56
TOP_LEFT = (0x1E, 0x40, 0xAF)      # dark blue
BOTTOM_RIGHT = (0x17, 0x25, 0x54)  # darker blue
LETTER = (0x60, 0xA5, 0xFA)        # light blue
# The "H": two stems and a bar, in pixels.
STEMS = [(74, 64, 112, 192), (144, 64, 182, 192)]
BAR = (112, 112, 144, 144)
SAMPLES = 4  # per axis, for smooth edges


def inside_square(x, y):
    cx = min(max(x, RADIUS), SIZE - RADIUS)
    cy = min(max(y, RADIUS), SIZE - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def inside_letter(x, y):
    return any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in STEMS + [BAR])


def pixel(px, py):
    square = letter = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if inside_square(x, y):
                square += 1
                letter += inside_letter(x, y)
    n = SAMPLES * SAMPLES
    if square == 0:
        return (0, 0, 0, 0)
    t = (px + py) / (2 * (SIZE - 1))
    base = [a + (b - a) * t for a, b in zip(TOP_LEFT, BOTTOM_RIGHT)]
    f = letter / square
    rgb = [round(c * (1 - f) + l * f) for c, l in zip(base, LETTER)]
    return (*rgb, round(255 * square / n))


def png(rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "icons", "halvo_launcher.png")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(rows))
    print(os.path.normpath(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
