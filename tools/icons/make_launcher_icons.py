#!/usr/bin/env python3
"""Draws the features launcher's icons and the small toolbar pictures of the conversation
screens as PNG files under resources/.

Standard library only; it borrows the canvas of tools/themes/make_theme_images.py. Run from
anywhere:
    python3 tools/icons/make_launcher_icons.py
Each launcher icon is written as "<handle>.png" (57 x 57) and "<handle>-ipad.png" (72 x 72), the
handle spelt exactly as the launcher names it, since the bundle's file names are case-sensitive.
"""

import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "make_theme_images", os.path.join(HERE, "..", "themes", "make_theme_images.py"))
themes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(themes)
Canvas = themes.Canvas
RESOURCES = themes.RESOURCES

WHITE = (255, 255, 255, 255)
SHADE = (0, 0, 0, 60)


def tile(size, top, bottom):
    """The icon's rounded square with a vertical gradient and a soft top gloss."""
    c = Canvas(size, size)
    inset = size * 0.04
    radius = size * 0.18
    c.rounded_rect((inset, inset, size - inset, size - inset), radius, top,
                   border=(0, 0, 0, 90), border_width=max(1.0, size / 57.0), gradient_to=bottom)
    c.rounded_rect((inset * 2, inset * 2, size - inset * 2, size * 0.48), radius * 0.8,
                   (255, 255, 255, 40))
    return c


def person(c, cx, top, scale, color):
    c.circle(cx, top + 7 * scale, 6 * scale, color)
    c.rounded_rect((cx - 10 * scale, top + 15 * scale, cx + 10 * scale, top + 30 * scale),
                   8 * scale, color)


def online_buddies(size):
    c = tile(size, (110, 200, 90, 255), (40, 130, 40, 255))
    k = size / 57.0
    person(c, size * 0.38, 12 * k, k, (255, 255, 255, 200))
    person(c, size * 0.62, 14 * k, k, WHITE)
    c.circle(size * 0.80, size * 0.24, 5 * k, (255, 240, 80, 255))
    return c


def vicina(size):
    c = tile(size, (255, 170, 70, 255), (220, 100, 20, 255))
    k = size / 57.0
    cx = size / 2.0
    c.triangle([(cx - 10 * k, 26 * k), (cx + 10 * k, 26 * k), (cx, 46 * k)], WHITE)
    c.circle(cx, 22 * k, 12 * k, WHITE)
    c.circle(cx, 22 * k, 5 * k, (230, 120, 30, 255))
    return c


def chat_services(size):
    c = tile(size, (90, 160, 240, 255), (30, 90, 190, 255))
    k = size / 57.0
    c.rounded_rect((11 * k, 13 * k, 46 * k, 36 * k), 9 * k, WHITE)
    c.triangle([(17 * k, 33 * k), (27 * k, 33 * k), (14 * k, 45 * k)], WHITE)
    for x in (20, 28.5, 37):
        c.circle(x * k, 24.5 * k, 2.6 * k, (40, 100, 200, 255))
    return c


def settings(size):
    c = tile(size, (170, 176, 186, 255), (96, 102, 114, 255))
    k = size / 57.0
    cx = cy = size / 2.0
    for i in range(8):
        a = i * math.pi / 4
        c.segment(cx + math.cos(a) * 9 * k, cy + math.sin(a) * 9 * k,
                  cx + math.cos(a) * 17 * k, cy + math.sin(a) * 17 * k, 6 * k, WHITE)
    c.circle(cx, cy, 12 * k, WHITE)
    c.circle(cx, cy, 5 * k, (110, 116, 128, 255))
    return c


def upload_contacts(size):
    c = tile(size, (170, 120, 230, 255), (100, 50, 170, 255))
    k = size / 57.0
    c.rounded_rect((12 * k, 28 * k, 45 * k, 46 * k), 4 * k, WHITE)
    c.circle(21 * k, 35 * k, 3.5 * k, (120, 70, 190, 255))
    c.segment(28 * k, 34 * k, 40 * k, 34 * k, 2.4 * k, (120, 70, 190, 255))
    c.segment(28 * k, 40 * k, 37 * k, 40 * k, 2.4 * k, (120, 70, 190, 255))
    c.triangle([(28.5 * k, 8 * k), (18 * k, 19 * k), (39 * k, 19 * k)], WHITE)
    c.segment(28.5 * k, 16 * k, 28.5 * k, 25 * k, 5 * k, WHITE)
    return c


def tell_a_friend(size):
    c = tile(size, (60, 200, 190, 255), (10, 130, 130, 255))
    k = size / 57.0
    c.rounded_rect((10 * k, 17 * k, 47 * k, 42 * k), 3 * k, WHITE)
    ink = (20, 140, 140, 255)
    c.curve([(11 * k, 18 * k), (28.5 * k, 31 * k), (46 * k, 18 * k)], 2.4 * k, ink)
    return c


def away_message(size):
    top, bottom = (70, 80, 150, 255), (20, 24, 70, 255)
    c = tile(size, top, bottom)
    k = size / 57.0
    c.circle(27 * k, 29 * k, 15 * k, (255, 230, 120, 255))
    c.circle(35 * k, 23 * k, 13 * k, (50, 58, 120, 255))
    for x, y in ((42, 38), (46, 14), (17, 13)):
        c.circle(x * k, y * k, 1.6 * k, WHITE)
    return c


def store(size):
    c = tile(size, (240, 90, 90, 255), (170, 30, 40, 255))
    k = size / 57.0
    c.rounded_rect((13 * k, 22 * k, 44 * k, 46 * k), 4 * k, WHITE)
    handle = [(22 + 7 * (1 - math.cos(t * math.pi / 8)) , 22 - 9 * math.sin(t * math.pi / 8))
              for t in range(9)]
    c.curve([(x * k, y * k) for x, y in handle], 2.8 * k, WHITE)
    return c


def quiplet(size):
    c = tile(size, (250, 120, 190, 255), (190, 40, 120, 255))
    k = size / 57.0
    for x in (21, 36):
        c.circle(x * k, 25 * k, 6.5 * k, WHITE)
        c.triangle([((x + 1) * k, 27 * k), ((x + 6.5) * k, 26 * k), ((x - 3) * k, 40 * k)], WHITE)
    return c


def bar_button(glyph, size=24):
    """A white glyph for a navigation-bar button (drawn on the bar's tint)."""
    def make(scale):
        c = Canvas(size * scale, size * scale)
        glyph(c, scale)
        return c
    return make


def feature_glyph(c, s):
    for row in range(3):
        for col in range(3):
            x, y = (4 + col * 6.5) * s, (4 + row * 6.5) * s
            c.rounded_rect((x, y, x + 4.5 * s, y + 4.5 * s), 1.2 * s, WHITE)


def buddies_glyph(c, s):
    c.circle(9 * s, 8 * s, 3.6 * s, (255, 255, 255, 190))
    c.rounded_rect((3 * s, 13 * s, 15 * s, 21 * s), 5 * s, (255, 255, 255, 190))
    c.circle(15 * s, 9 * s, 4 * s, WHITE)
    c.rounded_rect((9 * s, 14 * s, 21 * s, 22 * s), 5 * s, WHITE)


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        points.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return points


def star(solid):
    def make(scale):
        size = 32 * scale
        c = Canvas(size, size)
        points = star_points(size / 2.0, size / 2.0 + scale, 14 * scale, 6 * scale)
        ink = (255, 255, 255, 255)
        if solid:
            centre = (size / 2.0, size / 2.0 + scale)
            for a, b in zip(points, points[1:] + points[:1]):
                c.triangle([centre, a, b], ink)
        else:
            c.curve(points + points[:1], 2.2 * scale, ink)
        return c
    return make


def checkmark(scale):
    size = 32 * scale
    c = Canvas(size, size)
    c.circle(size / 2.0, size / 2.0, 15 * scale, (60, 170, 70, 255))
    c.curve([(8 * scale, 17 * scale), (14 * scale, 23 * scale), (24 * scale, 10 * scale)],
            3.5 * scale, WHITE)
    return c


LAUNCHER_ICONS = [
    ("online-buddies", online_buddies),
    ("vicina-feature", vicina),
    ("chat-services", chat_services),
    ("settings-feature", settings),
    ("upload-contacts", upload_contacts),
    ("tell-a-friend", tell_a_friend),
    ("away-message", away_message),
    ("store-feature", store),
    ("quiplet-feature", quiplet),
]


def main():
    for handle, draw in LAUNCHER_ICONS:
        themes.write(handle + ".png", lambda s, d=draw: d(57 * s))
        themes.write(handle + "-ipad.png", lambda s, d=draw: d(72 * s))
    themes.write("feature-button.png", bar_button(feature_glyph), (1, 2))
    themes.write("online-buddies-button.png", bar_button(buddies_glyph), (1, 2))
    themes.write("hollowStar-32.png", star(False), (1, 2))
    themes.write("solidStar-32.png", star(True), (1, 2))
    themes.write("checkmark-32.png", checkmark, (1, 2))


if __name__ == "__main__":
    main()
