#!/usr/bin/env python3
"""Draws the game's home-screen icons: the runner, stretched tall and thin, slipping through
the opening of a wall, on the sky of the game.

    draw_icons.py OUT_DIR      writes OUT_DIR/icon-192.png and OUT_DIR/icon-512.png

Plain Python (zlib for the PNG): every shape is a signed distance, so edges come out
anti-aliased at any size. Everything stands inside the middle 70 % of the square, so the
icons also work as maskable icons that a phone crops to a circle.
"""
import math
import os
import struct
import sys
import zlib

SKY_TOP = (0x5C, 0x9E, 0xFA)
SKY_LOW = (0xCC, 0xE6, 0xFF)
INK = (0x29, 0x21, 0x4D)
CORAL = (0xFF, 0x61, 0x6B)
WHITE = (0xFF, 0xFF, 0xFF)
GROUND = (0x7A, 0xC9, 0x6B)


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance from (px, py) to a box centred at (cx, cy), corners rounded by r."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(u, v, pixel):
    """Colour at (u, v) in [0, 1] (v down); `pixel` is one pixel in those units."""
    colour = mix(SKY_TOP, SKY_LOW, v)

    def paint(distance, over):
        nonlocal colour
        cover = min(max(0.5 - distance / pixel, 0.0), 1.0)
        if cover > 0:
            colour = mix(colour, over, cover)

    paint(0.80 - v, GROUND)  # the track below the horizon
    if 0.14 < u < 0.86 and 0.19 < v < 0.87:
        # The wall: two pillars and a lintel around a tall, narrow opening.
        paint(rounded_box(u, v, 0.29, 0.55, 0.13, 0.30, 0.03), INK)
        paint(rounded_box(u, v, 0.71, 0.55, 0.13, 0.30, 0.03), INK)
        paint(rounded_box(u, v, 0.50, 0.27, 0.34, 0.06, 0.03), INK)
    if 0.42 < u < 0.58 and 0.33 < v < 0.81:
        # The runner, stretched to fit: a tall coral capsule with two eyes.
        paint(rounded_box(u, v, 0.50, 0.57, 0.065, 0.22, 0.065), CORAL)
        if v < 0.46:
            paint(circle(u, v, 0.473, 0.43, 0.02), WHITE)
            paint(circle(u, v, 0.527, 0.43, 0.02), WHITE)
            paint(circle(u, v, 0.478, 0.434, 0.009), INK)
            paint(circle(u, v, 0.532, 0.434, 0.009), INK)
    return colour


def png(size):
    pixel = 1.0 / size
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        v = (y + 0.5) * pixel
        for x in range(size):
            rows.extend(round(c) for c in shade((x + 0.5) * pixel, v, pixel))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icons.py OUT_DIR")
    for size in (192, 512):
        with open(os.path.join(sys.argv[1], "icon-%d.png" % size), "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
