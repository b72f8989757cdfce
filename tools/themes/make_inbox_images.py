#!/usr/bin/env python3
"""Draws the inbox's own pictures into resources/: the unread dot of a row and the logo of the
empty inbox. Uses the theme script's canvas; standard library only. Run from anywhere:
    python3 tools/themes/make_inbox_images.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_theme_images import Canvas, write  # noqa: E402


def unread_marker(scale):
    side = 12 * scale
    canvas = Canvas(side, side)
    canvas.circle(side / 2.0, side / 2.0, side / 2.0 - 0.5 * scale, (20, 90, 200, 255))
    canvas.circle(side / 2.0 - 1.5 * scale, side / 2.0 - 1.5 * scale, 2.0 * scale,
                  (140, 190, 255, 200))
    return canvas


def logo(scale):
    width, height = 250 * scale, 75 * scale
    canvas = Canvas(width, height)
    # A speech bubble with three dots, and a bar for the name beside it.
    canvas.rounded_rect((8 * scale, 8 * scale, 78 * scale, 58 * scale), 14 * scale,
                        (36, 112, 216, 255), gradient_to=(20, 70, 160, 255))
    canvas.triangle([(20 * scale, 54 * scale), (34 * scale, 54 * scale), (16 * scale, 70 * scale)],
                    (20, 70, 160, 255))
    for x in (26, 43, 60):
        canvas.circle(x * scale, 33 * scale, 5 * scale, (255, 255, 255, 255))
    canvas.rounded_rect((92 * scale, 22 * scale, 240 * scale, 44 * scale), 11 * scale,
                        (36, 112, 216, 255))
    canvas.rounded_rect((92 * scale, 50 * scale, 190 * scale, 58 * scale), 4 * scale,
                        (150, 170, 200, 255))
    return canvas


def main():
    write("unread-marker.png", unread_marker, (1, 2))
    write("logo-250x75.png", logo, (1, 2))


if __name__ == "__main__":
    main()
