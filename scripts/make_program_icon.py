#!/usr/bin/env python3
"""Draws the program icon (a blue disc with a white "V") as PNGs of 48, 32 and 16 pixels into
resources/icons/. Plain Python, no imaging library: each pixel is sampled 4x4 times for smooth
edges. Run it again only when the icon should change; the PNGs are committed."""
import os
import struct
import zlib

BLUE = (0x2E, 0x6B, 0xB8)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4


def inside_v(x, y):
    # Two slanted strokes meeting at the bottom, in unit coordinates (0..1).
    top, bottom = 0.24, 0.78
    if y < top or y > bottom:
        return False
    t = (y - top) / (bottom - top)
    half_stroke = 0.085
    left = 0.24 + t * (0.5 - 0.24)
    right = 0.76 - t * (0.76 - 0.5)
    return abs(x - left) <= half_stroke or abs(x - right) <= half_stroke


def pixel(px, py, size):
    disc = glyph = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if (x - 0.5) ** 2 + (y - 0.5) ** 2 <= 0.25:
                disc += 1
                if inside_v(x, y):
                    glyph += 1
    n = SAMPLES * SAMPLES
    if disc == 0:
        return (0, 0, 0, 0)
    share = glyph / disc
    rgb = tuple(round(b * (1 - share) + w * share) for b, w in zip(BLUE, WHITE))
    return rgb + (round(255 * disc / n),)


def png(size):
    rows = b""
    for py in range(size):
        rows += b"\0" + b"".join(bytes(pixel(px, py, size)) for px in range(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    for size in (48, 32, 16):
        with open(os.path.join(folder, "velmora_%d.png" % size), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
