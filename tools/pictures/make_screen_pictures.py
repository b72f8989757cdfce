#!/usr/bin/env python3
"""Draws the pictures of the account, settings, store, sharing and ad screens as PNG files under
resources/: the check-mark pair of the table rows, the stretchable buttons, the product and
sound icons and thumbnails, the play buttons, the country flags, the banner background, the
interstitial pictures, the white skin background and the small application icon.

Standard library only; it borrows the canvas of tools/themes/make_theme_images.py. Run from
anywhere:
    python3 tools/pictures/make_screen_pictures.py
Pictures that a scale-2 screen may ask for are written twice: "<name>.png" and "<name>@2x.png"
(the bundle picks the "@2x" sibling on such a screen). The interstitials are written in the four
forms the screens ask for: "<name>-en.png" (phone, portrait), "<name>-l-en.png" (phone,
landscape), "<name>-ipad-en.png" and "<name>-l-ipad-en.png" (tablet).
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
CLEAR = (0, 0, 0, 0)
GREEN = (76, 176, 72, 255)
GREEN_DARK = (38, 120, 40, 255)
ORANGE = (255, 160, 40, 255)
ORANGE_DARK = (214, 100, 10, 255)
SOCIAL_BLUE = (70, 100, 170, 255)
SOCIAL_BLUE_DARK = (40, 64, 124, 255)
MICRO_BLUE = (90, 180, 235, 255)
MICRO_BLUE_DARK = (40, 130, 200, 255)
INK = (60, 66, 78, 255)


def fill_rows(c, rect, top, bottom=None):
    """An opaque vertical gradient over a rectangle, written row by row (fast on big pictures)."""
    x0, y0, x1, y1 = (int(v) for v in rect)
    bottom = bottom or top
    x0, x1 = max(0, x0), min(c.width, x1)
    span = max(1, y1 - y0 - 1)
    for y in range(max(0, y0), min(c.height, y1)):
        t = (y - y0) / span
        color = [int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4)]
        base = y * c.width
        for x in range(x0, x1):
            c.pixels[base + x] = list(color)


def check(c, cx, cy, size, width, color):
    c.curve([(cx - size * 0.45, cy + size * 0.02), (cx - size * 0.12, cy + size * 0.32),
             (cx + size * 0.45, cy - size * 0.36)], width, color)


# The check-mark pair of the account tables: a filled row shows the green mark, an empty one the
# hollow ring.
def checkmark_pair(filled):
    def make(scale):
        size = 32 * scale
        c = Canvas(size, size)
        centre = size / 2.0
        if filled:
            c.circle(centre, centre, 13 * scale, GREEN_DARK)
            c.circle(centre, centre, 12 * scale, GREEN)
            check(c, centre, centre, 16 * scale, 3.2 * scale, WHITE)
        else:
            c.circle(centre, centre, 13 * scale, (150, 156, 166, 255))
            c.circle(centre, centre, 11.2 * scale, (250, 250, 252, 255))
        return c
    return make


def stretch_button(top, bottom, border):
    """A button of 23 x 45 points whose middle column stretches (caps of 11 on either side)."""
    def make(scale):
        w, h = 23 * scale, 45 * scale
        c = Canvas(w, h)
        c.rounded_rect((0.5 * scale, 0.5 * scale, w - 0.5 * scale, h - 0.5 * scale), 9 * scale,
                       top, border=border, border_width=1.2 * scale, gradient_to=bottom)
        c.rounded_rect((2 * scale, 2 * scale, w - 2 * scale, h * 0.48), 7 * scale,
                       (255, 255, 255, 60))
        return c
    return make


def social_logo(kind):
    """White glyphs of the sharing buttons: people for the social network, a speech bubble with a
    hash mark for the microblog."""
    def make(scale):
        s = scale
        c = Canvas(24 * s, 24 * s)
        if kind == "social":
            c.circle(8.5 * s, 8 * s, 3.5 * s, (255, 255, 255, 200))
            c.rounded_rect((3 * s, 12.5 * s, 14 * s, 20 * s), 4.5 * s, (255, 255, 255, 200))
            c.circle(15.5 * s, 8.5 * s, 4 * s, WHITE)
            c.rounded_rect((9.5 * s, 13.5 * s, 21.5 * s, 21.5 * s), 5 * s, WHITE)
        else:
            c.rounded_rect((2 * s, 3 * s, 22 * s, 17 * s), 6 * s, WHITE)
            c.triangle([(6 * s, 15 * s), (12 * s, 15 * s), (4 * s, 22 * s)], WHITE)
            for x in (9.5, 14.5):
                c.segment(x * s, 5.5 * s, (x - 1) * s, 14.5 * s, 1.6 * s, MICRO_BLUE_DARK)
            for y in (8.3, 11.7):
                c.segment(6.5 * s, y * s, 17.5 * s, y * s, 1.6 * s, MICRO_BLUE_DARK)
        return c
    return make


def vicina_button(scale):
    """The compose screen's bar button: a location pin."""
    s = scale
    c = Canvas(24 * s, 24 * s)
    c.triangle([(7 * s, 12 * s), (17 * s, 12 * s), (12 * s, 22 * s)], WHITE)
    c.circle(12 * s, 9.5 * s, 6.5 * s, WHITE)
    c.circle(12 * s, 9.5 * s, 2.6 * s, (40, 90, 140, 255))
    return c


def tile(size, top, bottom):
    """A rounded square with a vertical gradient, as the product icons and thumbnails are."""
    c = Canvas(size, size)
    inset = size * 0.04
    c.rounded_rect((inset, inset, size - inset, size - inset), size * 0.2, top,
                   border=(0, 0, 0, 70), border_width=max(1.0, size / 40.0), gradient_to=bottom)
    c.rounded_rect((inset * 2, inset * 2, size - inset * 2, size * 0.46), size * 0.16,
                   (255, 255, 255, 45))
    return c


def palette_glyph(c, size):
    k = size / 29.0
    c.circle(14.5 * k, 15 * k, 9.5 * k, WHITE)
    c.circle(19 * k, 19.5 * k, 3 * k, (150, 80, 180, 255))
    for (x, y), colour in zip([(10, 11), (14.5, 9), (19, 11.5), (9.5, 16.5)],
                              [(230, 60, 60, 255), (250, 200, 40, 255), (60, 160, 230, 255),
                               (80, 190, 90, 255)]):
        c.circle(x * k, y * k, 2.1 * k, colour)


def note_glyph(c, size):
    k = size / 29.0
    c.circle(10 * k, 20.5 * k, 3.6 * k, WHITE)
    c.circle(19.5 * k, 18 * k, 3.6 * k, WHITE)
    c.segment(13 * k, 20 * k, 13 * k, 7 * k, 1.8 * k, WHITE)
    c.segment(22.5 * k, 17.5 * k, 22.5 * k, 5 * k, 1.8 * k, WHITE)
    c.segment(13 * k, 7.5 * k, 22.5 * k, 5 * k, 3 * k, WHITE)


def no_ads_glyph(c, size):
    k = size / 29.0
    c.rounded_rect((6 * k, 10 * k, 23 * k, 19 * k), 2 * k, WHITE)
    c.circle(14.5 * k, 14.5 * k, 9.5 * k, (220, 40, 40, 255))
    c.circle(14.5 * k, 14.5 * k, 7.4 * k, CLEAR_AS_TILE)
    c.rounded_rect((8 * k, 12 * k, 21 * k, 17 * k), 1.5 * k, WHITE)
    c.segment(8.5 * k, 8.5 * k, 20.5 * k, 20.5 * k, 2.2 * k, (220, 40, 40, 255))


# The ring of the ad-free glyph is cut out of the tile's own colour.
CLEAR_AS_TILE = (60, 140, 90, 255)


def product_icon(kind, size):
    if kind == "theme":
        c = tile(size, (170, 110, 220, 255), (110, 60, 170, 255))
        palette_glyph(c, size)
    elif kind == "sound":
        c = tile(size, (90, 170, 240, 255), (30, 100, 190, 255))
        note_glyph(c, size)
    else:
        c = tile(size, (90, 190, 120, 255), (40, 120, 70, 255))
        no_ads_glyph(c, size)
    return c


def app_icon(size):
    """The small application icon: a speech bubble on the application's teal."""
    c = tile(size, (26, 120, 140, 255), (6, 50, 66, 255))
    k = size / 29.0
    c.rounded_rect((5 * k, 6 * k, 24 * k, 19 * k), 6 * k, WHITE)
    c.triangle([(9 * k, 17 * k), (14 * k, 17 * k), (7 * k, 24 * k)], WHITE)
    for x in (10, 14.5, 19):
        c.circle(x * k, 12.5 * k, 1.7 * k, (20, 90, 110, 255))
    return c


def play_button(playing):
    def make(scale):
        size = 29 * scale
        c = Canvas(size, size)
        centre = size / 2.0
        ring = (60, 150, 70, 255) if playing else (70, 120, 200, 255)
        c.circle(centre, centre, 13 * scale, ring)
        c.circle(centre, centre, 11.5 * scale, WHITE)
        if playing:
            # Sound waves beside a speaker.
            c.rounded_rect((7 * scale, 11.5 * scale, 11 * scale, 17.5 * scale), scale, ring)
            c.triangle([(10 * scale, 11.5 * scale), (15 * scale, 7.5 * scale),
                        (15 * scale, 21.5 * scale)], ring)
            c.triangle([(10 * scale, 17.5 * scale), (15 * scale, 7.5 * scale),
                        (15 * scale, 21.5 * scale)], ring)
            for r in (3.5, 6.5):
                points = [(14.5 * scale + math.cos(a) * r * scale,
                           14.5 * scale + math.sin(a) * r * scale)
                          for a in [(-0.8 + i * 0.2) for i in range(9)]]
                c.curve(points, 1.6 * scale, ring)
        else:
            c.triangle([(11.5 * scale, 8.5 * scale), (11.5 * scale, 20.5 * scale),
                        (21 * scale, 14.5 * scale)], ring)
        return c
    return make


# Country flags: 32 x 32 pictures holding a 28 x 19 flag; the "-check" form adds a green mark.
def flag_us(c, x0, y0, w, h):
    stripe = h / 13.0
    for i in range(13):
        colour = (190, 30, 45, 255) if i % 2 == 0 else WHITE
        fill_rows(c, (x0, y0 + round(i * stripe), x0 + w, y0 + round((i + 1) * stripe)), colour)
    fill_rows(c, (x0, y0, x0 + round(w * 0.42), y0 + round(7 * stripe)), (40, 50, 120, 255))
    for row in range(3):
        for col in range(4):
            c.circle(x0 + (col + 0.7) * w * 0.095, y0 + (row + 0.7) * stripe * 2.1,
                     max(0.5, w / 60.0), WHITE)


def flag_ca(c, x0, y0, w, h):
    red = (214, 40, 40, 255)
    fill_rows(c, (x0, y0, x0 + w, y0 + h), WHITE)
    fill_rows(c, (x0, y0, x0 + round(w / 4.0), y0 + h), red)
    fill_rows(c, (x0 + w - round(w / 4.0), y0, x0 + w, y0 + h), red)
    cx, cy, r = x0 + w / 2.0, y0 + h / 2.0, h * 0.32
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.5
        points.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    for a, b in zip(points, points[1:] + points[:1]):
        c.triangle([(cx, cy), a, b], red)
    c.segment(cx, cy, cx, cy + r * 1.2, max(1.0, w / 28.0), red)


def flag_gb(c, x0, y0, w, h):
    blue, red = (20, 40, 110, 255), (200, 20, 40, 255)
    fill_rows(c, (x0, y0, x0 + w, y0 + h), blue)
    c.segment(x0, y0, x0 + w, y0 + h, h * 0.22, WHITE)
    c.segment(x0 + w, y0, x0, y0 + h, h * 0.22, WHITE)
    c.segment(x0, y0, x0 + w, y0 + h, h * 0.08, red)
    c.segment(x0 + w, y0, x0, y0 + h, h * 0.08, red)
    fill_rows(c, (x0 + w / 2.0 - h * 0.17, y0, x0 + w / 2.0 + h * 0.17, y0 + h), WHITE)
    fill_rows(c, (x0, y0 + h / 2.0 - h * 0.17, x0 + w, y0 + h / 2.0 + h * 0.17), WHITE)
    fill_rows(c, (x0 + w / 2.0 - h * 0.1, y0, x0 + w / 2.0 + h * 0.1, y0 + h), red)
    fill_rows(c, (x0, y0 + h / 2.0 - h * 0.1, x0 + w, y0 + h / 2.0 + h * 0.1), red)


def bands(colours, vertical):
    def draw(c, x0, y0, w, h):
        n = len(colours)
        for i, colour in enumerate(colours):
            if vertical:
                fill_rows(c, (x0 + round(i * w / n), y0, x0 + round((i + 1) * w / n), y0 + h),
                          colour)
            else:
                fill_rows(c, (x0, y0 + round(i * h / n), x0 + w, y0 + round((i + 1) * h / n)),
                          colour)
    return draw


FLAGS = {
    "us": flag_us,
    "ca": flag_ca,
    "gb": flag_gb,
    "de": bands([(20, 20, 20, 255), (210, 30, 30, 255), (250, 200, 20, 255)], False),
    "fr": bands([(30, 60, 150, 255), WHITE, (220, 40, 50, 255)], True),
    "ro": bands([(20, 50, 140, 255), (250, 210, 20, 255), (200, 20, 40, 255)], True),
}


def flag(code, checked):
    def make(scale):
        size = 32 * scale
        c = Canvas(size, size)
        w, h = 28 * scale, 19 * scale
        x0, y0 = 2 * scale, (size - h) // 2
        fill_rows(c, (x0 - scale, y0 - scale, x0 + w + scale, y0 + h + scale), (90, 90, 96, 255))
        # Drawn on a canvas of the flag's own size, so that strokes end at its edges.
        cloth = Canvas(w, h)
        FLAGS[code](cloth, 0, 0, w, h)
        for y in range(h):
            c.pixels[(y0 + y) * size + x0:(y0 + y) * size + x0 + w] = \
                cloth.pixels[y * w:(y + 1) * w]
        if checked:
            cx, cy = size - 8 * scale, size - 8 * scale
            c.circle(cx, cy, 7.5 * scale, WHITE)
            c.circle(cx, cy, 6.5 * scale, GREEN)
            check(c, cx, cy, 8 * scale, 2 * scale, WHITE)
        return c
    return make


def banner_background(scale):
    """The strip behind an ad banner (320 x 50): a dark band with a faint sheen."""
    w, h = 320 * scale, 50 * scale
    c = Canvas(w, h)
    fill_rows(c, (0, 0, w, h), (44, 52, 64, 255), (14, 18, 24, 255))
    fill_rows(c, (0, 0, w, scale), (110, 120, 134, 255))
    for x in range(0, w, 8 * scale):
        c.segment(x, h, x + 20 * scale, 0, 0.8 * scale, (255, 255, 255, 10))
    return c


def white_background(scale):
    """The "White" skin's background: white with faint diagonal stripes, as the default skin's."""
    size = 480 * scale
    c = Canvas(size, size)
    fill_rows(c, (0, 0, size, size), (255, 255, 255, 255), (236, 238, 242, 255))
    for x in range(-size, size, 12 * scale):
        c.segment(x, size, x + size, 0, 1.0 * scale, (0, 0, 0, 6))
    return c


def selected_row_background(scale):
    """The selected row of the check-mark pickers: a blue band."""
    w, h = 320 * scale, 44 * scale
    c = Canvas(w, h)
    fill_rows(c, (0, 0, w, h), (82, 150, 236, 255), (26, 96, 210, 255))
    fill_rows(c, (0, h - scale, w, h), (20, 70, 170, 255))
    return c


def contact_logo(scale):
    """The service's own contact: the application's speech bubble on a round badge."""
    size = 50 * scale
    c = Canvas(size, size)
    c.rounded_rect((0, 0, size, size), 10 * scale, (26, 120, 140, 255),
                   gradient_to=(6, 50, 66, 255))
    c.rounded_rect((9 * scale, 11 * scale, 41 * scale, 33 * scale), 10 * scale, WHITE)
    c.triangle([(15 * scale, 30 * scale), (23 * scale, 30 * scale), (12 * scale, 41 * scale)],
               WHITE)
    for x in (17, 25, 33):
        c.circle(x * scale, 22 * scale, 2.6 * scale, (20, 90, 110, 255))
    return c


def microblog_logo(scale):
    size = 50 * scale
    c = Canvas(size, size)
    c.rounded_rect((0, 0, size, size), 10 * scale, MICRO_BLUE, gradient_to=MICRO_BLUE_DARK)
    glyph = social_logo("microblog")(scale * 2)
    # The 48 x 48 glyph (at this scale) centred on the badge.
    offset = (size - glyph.width) // 2
    for y in range(glyph.height):
        for x in range(glyph.width):
            pixel = glyph.pixels[y * glyph.width + x]
            if pixel[3]:
                c.blend(x + offset, y + offset, tuple(pixel))
    return c


def dogear(scale):
    """The built-in texting service's mark: a page with a folded corner."""
    size = 29 * scale
    c = Canvas(size, size)
    c.rounded_rect((4 * scale, 2 * scale, 25 * scale, 27 * scale), 2.5 * scale, WHITE,
                   border=(120, 130, 140, 255), border_width=1.2 * scale)
    c.triangle([(17 * scale, 2 * scale), (25 * scale, 2 * scale), (25 * scale, 10 * scale)],
               CLEAR_WHITE_CORNER)
    c.triangle([(17 * scale, 2 * scale), (17 * scale, 10 * scale), (25 * scale, 10 * scale)],
               (26, 120, 140, 255))
    for y in (13, 17, 21):
        c.segment(8 * scale, y * scale, 21 * scale, y * scale, 1.4 * scale, (160, 168, 178, 255))
    return c


CLEAR_WHITE_CORNER = (230, 234, 238, 255)


def interstitial(name, width, height):
    """A full-screen picture shown once over the inbox or the launcher. Each name has its own
    colours and motif; a round close mark sits in the top right corner (a tap anywhere closes)."""
    looks = {
        "header-1": ((20, 110, 140, 255), (4, 34, 50, 255), "bubbles"),
        "header-2": ((120, 70, 170, 255), (34, 14, 60, 255), "notes"),
        "feature-1": ((230, 130, 40, 255), (120, 40, 10, 255), "grid"),
    }
    top, bottom, motif = looks[name]
    c = Canvas(width, height)
    fill_rows(c, (0, 0, width, height), top, bottom)
    short = min(width, height)
    cx, cy = width / 2.0, height / 2.0
    card = (cx - short * 0.36, cy - short * 0.3, cx + short * 0.36, cy + short * 0.3)
    c.rounded_rect(card, short * 0.06, (255, 255, 255, 235))
    k = short / 320.0
    if motif == "bubbles":
        c.rounded_rect((cx - 90 * k, cy - 60 * k, cx + 30 * k, cy - 14 * k), 20 * k,
                       (186, 226, 150, 255))
        c.rounded_rect((cx - 30 * k, cy - 2 * k, cx + 90 * k, cy + 44 * k), 20 * k,
                       (170, 206, 255, 255))
        c.triangle([(cx - 70 * k, cy - 20 * k), (cx - 50 * k, cy - 20 * k),
                    (cx - 80 * k, cy - 2 * k)], (186, 226, 150, 255))
        c.triangle([(cx + 50 * k, cy + 38 * k), (cx + 70 * k, cy + 38 * k),
                    (cx + 80 * k, cy + 56 * k)], (170, 206, 255, 255))
    elif motif == "notes":
        for i, x in enumerate((-50, 10, 70)):
            colour = [(230, 60, 110, 255), (120, 70, 170, 255), (60, 140, 230, 255)][i]
            c.circle(cx + (x - 20) * k, cy + 30 * k, 16 * k, colour)
            c.segment(cx + (x - 6) * k, cy + 30 * k, cx + (x - 6) * k, cy - 50 * k, 5 * k, colour)
    else:
        for row in range(3):
            for col in range(3):
                x = cx + (col - 1) * 56 * k
                y = cy + (row - 1) * 44 * k
                c.rounded_rect((x - 20 * k, y - 17 * k, x + 20 * k, y + 17 * k), 8 * k,
                               [(230, 130, 40, 255), (90, 170, 240, 255),
                                (110, 200, 90, 255)][(row + col) % 3])
    close = (width - 26 * k, 26 * k)
    c.circle(close[0], close[1], 14 * k, (0, 0, 0, 120))
    c.circle(close[0], close[1], 12 * k, WHITE)
    c.segment(close[0] - 5 * k, close[1] - 5 * k, close[0] + 5 * k, close[1] + 5 * k, 2.6 * k,
              INK)
    c.segment(close[0] + 5 * k, close[1] - 5 * k, close[0] - 5 * k, close[1] + 5 * k, 2.6 * k,
              INK)
    return c


INTERSTITIAL_FORMS = [
    ("%s-en.png", 320, 480),
    ("%s-l-en.png", 480, 320),
    ("%s-ipad-en.png", 768, 1024),
    ("%s-l-ipad-en.png", 1024, 768),
]

# Every picture this script writes, by bundle name, without the "@2x" siblings.
BOTH = (1, 2)
PICTURES = [
    ("Checkmark-32.png", checkmark_pair(True), BOTH),
    ("NoCheckmark-32.png", checkmark_pair(False), BOTH),
    ("background.png", selected_row_background, BOTH),
    ("green-btn.png", stretch_button(GREEN, GREEN_DARK, (24, 90, 28, 255)), BOTH),
    ("orange-btn.png", stretch_button(ORANGE, ORANGE_DARK, (160, 70, 0, 255)), BOTH),
    ("facebook-btn.png", stretch_button(SOCIAL_BLUE, SOCIAL_BLUE_DARK, (24, 40, 90, 255)), BOTH),
    ("twitter-btn.png", stretch_button(MICRO_BLUE, MICRO_BLUE_DARK, (20, 96, 160, 255)), BOTH),
    ("facebook-btn-logo.png", social_logo("social"), BOTH),
    ("twitter-btn-logo.png", social_logo("microblog"), BOTH),
    ("vicina-btn.png", vicina_button, BOTH),
    ("theme-icon.png", lambda s: product_icon("theme", 29 * s), BOTH),
    ("sound-icon.png", lambda s: product_icon("sound", 29 * s), BOTH),
    ("adfree-icon.png", lambda s: product_icon("adfree", 29 * s), BOTH),
    ("sound-thumb.png", lambda s: product_icon("sound", 58 * s), BOTH),
    ("adfree-thumb.png", lambda s: product_icon("adfree", 58 * s), BOTH),
    ("Icon-Small.png", lambda s: app_icon(29 * s), BOTH),
    ("play-btn.png", play_button(False), BOTH),
    ("playing.png", play_button(True), BOTH),
    ("banner-bg.png", banner_background, BOTH),
    ("whiteBackground.png", white_background, (1,)),
    ("contact-logo-50x50.png", contact_logo, BOTH),
    ("twitter-logo-50x50@2x.png", lambda s: microblog_logo(2), (1,)),
    ("dogear-kolvo.png", dogear, BOTH),
]
for _code in FLAGS:
    PICTURES.append(("flag-%s.png" % _code, flag(_code, False), BOTH))
    PICTURES.append(("flag-%s-check.png" % _code, flag(_code, True), BOTH))
for _name in ("header-1", "header-2", "feature-1"):
    for _form, _w, _h in INTERSTITIAL_FORMS:
        PICTURES.append((_form % _name,
                         lambda s, n=_name, w=_w, h=_h: interstitial(n, w, h), (1,)))


def main():
    for name, make, scales in PICTURES:
        themes.write(name, make, scales)


if __name__ == "__main__":
    main()
