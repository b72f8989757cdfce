#!/usr/bin/env python3
"""Draws the pictures of the local service's sample theme pack as PNG files.

Standard library only. Run from anywhere:
    python3 tools/localservice/packs/make_pack_images.py
It rewrites the pictures under theme_aurora/ (theme.plist is kept by hand beside them).
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "theme_aurora")

# One picture per name of the client's emoticon table, read as the theme script reads it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "themes"))
sys.dont_write_bytecode = True
from make_theme_images import emoticon_names  # noqa: E402


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def aurora(x, y, w, h):
    t = y / max(h - 1, 1)
    wave = 0.5 + 0.5 * math.sin(x / w * math.pi * 2 + t * 3)
    return (int(10 + 40 * t), int(60 + 140 * wave * (1 - t)), int(90 + 120 * t), 255)


def rounded(x, y, w, h, color, radius):
    dx = max(radius - x, 0, x - (w - 1 - radius))
    dy = max(radius - y, 0, y - (h - 1 - radius))
    inside = dx * dx + dy * dy <= radius * radius
    return color if inside else (0, 0, 0, 0)


def main():
    os.makedirs(os.path.join(HERE, "emoticons"), exist_ok=True)
    write_png(os.path.join(HERE, "background.png"), 480, 480,
              lambda x, y: aurora(x, y, 480, 480))
    write_png(os.path.join(HERE, "row.png"), 320, 64,
              lambda x, y: aurora(x, y + 300, 320, 480)[:3] + (220,))
    write_png(os.path.join(HERE, "navbar-icon.png"), 24, 24,
              lambda x, y: rounded(x, y, 24, 24, (160, 255, 210, 255), 6))
    write_png(os.path.join(HERE, "inbound.png"), 48, 34,
              lambda x, y: rounded(x, y, 48, 34, (210, 240, 255, 255), 14))
    write_png(os.path.join(HERE, "outbound.png"), 48, 34,
              lambda x, y: rounded(x, y, 48, 34, (120, 220, 170, 255), 14))
    names = emoticon_names()
    for index, name in enumerate(names):
        hue = index / len(names) * math.pi * 2
        color = (int(200 + 55 * math.sin(hue)), int(200 + 55 * math.sin(hue + 2)),
                 int(90 + 60 * math.sin(hue + 4)), 255)

        def face(x, y, color=color):
            dx, dy = x - 15.5, y - 15.5
            r = math.hypot(dx, dy)
            if r > 15:
                return (0, 0, 0, 0)
            eye = (abs(dx) - 5) ** 2 + (dy + 4) ** 2 < 5
            mouth = 6 < r < 8 and dy > 3
            return (40, 30, 20, 255) if eye or mouth else color

        write_png(os.path.join(HERE, "emoticons", name + "-32x32.png"), 32, 32, face)


if __name__ == "__main__":
    main()
