#!/usr/bin/env python3
"""Draws the built-in theme pictures and the bundle's fallback pictures as PNG files.

Standard library only (zlib and struct). Run from anywhere:
    python3 tools/themes/make_theme_images.py
It rewrites the pictures under resources/ and resources/themes/, the emoticons drawn for the names
of resources/emoticons.txt; the theme.plist files and the emoticon table are kept by hand.
"""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RESOURCES = os.path.join(ROOT, "resources")


class Canvas:
    """An RGBA picture with the few drawing operations the themes need."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, color, coverage=1.0):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b, a = color
        alpha = (a / 255.0) * min(coverage, 1.0)
        dst = self.pixels[y * self.width + x]
        dst_alpha = dst[3] / 255.0
        out_alpha = alpha + dst_alpha * (1 - alpha)
        if out_alpha <= 0:
            return
        for i, c in enumerate((r, g, b)):
            dst[i] = int(round((c * alpha + dst[i] * dst_alpha * (1 - alpha)) / out_alpha))
        dst[3] = int(round(out_alpha * 255))

    def vertical_gradient(self, top, bottom, rect=None):
        x0, y0, x1, y1 = rect or (0, 0, self.width, self.height)
        span = max(1, y1 - y0 - 1)
        for y in range(y0, y1):
            t = (y - y0) / span
            color = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            for x in range(x0, x1):
                self.blend(x, y, color)

    def rounded_rect(self, rect, radius, color, border=None, border_width=0, gradient_to=None):
        """Fills a rounded rectangle (anti-aliased edge), optionally with a vertical gradient
        and a border of the given width inside the edge."""
        x0, y0, x1, y1 = rect
        for y in range(int(y0), int(math.ceil(y1))):
            t = (y - y0) / max(1.0, (y1 - y0 - 1))
            fill = color
            if gradient_to:
                fill = tuple(int(round(color[i] + (gradient_to[i] - color[i]) * t)) for i in range(4))
            for x in range(int(x0), int(math.ceil(x1))):
                d = rounded_distance(x + 0.5, y + 0.5, rect, radius)
                coverage = min(1.0, max(0.0, 0.5 - d))
                if coverage <= 0:
                    continue
                if border and d > -border_width:
                    inner = min(1.0, max(0.0, -d - border_width + 0.5))
                    self.blend(x, y, fill, coverage * inner)
                    self.blend(x, y, border, coverage * (1 - inner))
                else:
                    self.blend(x, y, fill, coverage)

    def circle(self, cx, cy, radius, color):
        for y in range(int(cy - radius - 1), int(cy + radius + 2)):
            for x in range(int(cx - radius - 1), int(cx + radius + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius
                self.blend(x, y, color, min(1.0, max(0.0, 0.5 - d)))

    def triangle(self, points, color):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
            for x in range(int(min(xs)), int(math.ceil(max(xs))) + 1):
                samples = 0
                for sy in (0.25, 0.75):
                    for sx in (0.25, 0.75):
                        if inside_triangle(x + sx, y + sy, points):
                            samples += 1
                self.blend(x, y, color, samples / 4.0)

    def segment(self, x0, y0, x1, y1, width, color):
        """A straight stroke with round ends."""
        half = width / 2.0
        for y in range(int(min(y0, y1) - half - 1), int(max(y0, y1) + half + 2)):
            for x in range(int(min(x0, x1) - half - 1), int(max(x0, x1) + half + 2)):
                d = segment_distance(x + 0.5, y + 0.5, x0, y0, x1, y1) - half
                self.blend(x, y, color, min(1.0, max(0.0, 0.5 - d)))

    def curve(self, points, width, color):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            self.segment(ax, ay, bx, by, width, color)

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(self.pixels[y * self.width + x])
        with open(path, "wb") as out:
            out.write(png_bytes(self.width, self.height, bytes(raw)))


def rounded_distance(px, py, rect, radius):
    """Signed distance from a point to a rounded rectangle's edge (negative inside)."""
    x0, y0, x1, y1 = rect
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def inside_triangle(x, y, points):
    (ax, ay), (bx, by), (cx, cy) = points
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def png_bytes(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Pictures, each drawn at a scale (1 or 2) so that "@2x" siblings match their plain files.

def background(scale, top, bottom, stripe):
    side = 480 * scale
    canvas = Canvas(side, side)
    canvas.vertical_gradient(top, bottom)
    # Faint diagonal light bands give the background some depth without any artwork.
    for y in range(side):
        for x in range(0, side):
            if ((x + y) // (24 * scale)) % 2 == 0:
                canvas.blend(x, y, stripe)
    return canvas


def navbar_icon(scale, body, tail):
    size = 24 * scale
    canvas = Canvas(size, size)
    canvas.rounded_rect((2 * scale, 3 * scale, 22 * scale, 17 * scale), 6 * scale, body)
    canvas.triangle([(7 * scale, 16 * scale), (13 * scale, 16 * scale), (6 * scale, 22 * scale)], body)
    for i in range(3):
        canvas.circle((7 + 5 * i) * scale, 10 * scale, 1.5 * scale, tail)
    return canvas


def bubble(scale, fill, fill_bottom, border, tail_left):
    width, height = 44 * scale, 34 * scale
    canvas = Canvas(width, height)
    body = (6 * scale, 1 * scale, 43 * scale, 33 * scale) if tail_left else \
        (1 * scale, 1 * scale, 38 * scale, 33 * scale)
    if tail_left:
        canvas.triangle([(0, 30 * scale), (9 * scale, 22 * scale), (11 * scale, 31 * scale)], border)
    else:
        canvas.triangle([(44 * scale, 30 * scale), (35 * scale, 22 * scale), (33 * scale, 31 * scale)], border)
    canvas.rounded_rect(body, 14 * scale, fill, border=border, border_width=1.2 * scale,
                        gradient_to=fill_bottom)
    return canvas


def system_bubble(scale):
    canvas = Canvas(44 * scale, 34 * scale)
    canvas.rounded_rect((1 * scale, 1 * scale, 43 * scale, 33 * scale), 12 * scale,
                        (60, 60, 60, 220), border=(30, 30, 30, 255), border_width=1.0 * scale)
    return canvas


def status_icon(scale, fill, mark):
    """A round 24 x 24 badge: "!" for an error, "?" for an unknown status, a struck-out arc for
    no network."""
    size = 24 * scale
    canvas = Canvas(size, size)
    c = size / 2.0
    canvas.circle(c, c, 10.5 * scale, (255, 255, 255, 255))
    canvas.circle(c, c, 9.5 * scale, fill)
    ink = (255, 255, 255, 255)
    if mark == "!":
        canvas.segment(c, 6 * scale, c, 14 * scale, 2.6 * scale, ink)
        canvas.circle(c, 17.5 * scale, 1.6 * scale, ink)
    elif mark == "?":
        canvas.curve(arc(c, 9.5 * scale, 3.5 * scale, 3.5 * scale, 200, 450), 2.2 * scale, ink)
        canvas.segment(c, 13 * scale, c, 14.5 * scale, 2.2 * scale, ink)
        canvas.circle(c, 17.8 * scale, 1.4 * scale, ink)
    else:
        canvas.curve(arc(c, 15 * scale, 7 * scale, 7 * scale, 210, 330), 1.8 * scale, ink)
        canvas.curve(arc(c, 15 * scale, 3.8 * scale, 3.8 * scale, 210, 330), 1.8 * scale, ink)
        canvas.circle(c, 15.5 * scale, 1.4 * scale, ink)
        canvas.segment(6 * scale, 6 * scale, 18 * scale, 18 * scale, 2.0 * scale, ink)
    return canvas


def selection_mark(scale, selected):
    """The edit-mode mark of a bubble row: a hollow ring, or a filled red disc with a tick."""
    size = 30 * scale
    canvas = Canvas(size, size)
    c = size / 2.0
    canvas.circle(c, c, 11 * scale, (150, 156, 166, 255))
    canvas.circle(c, c, 9.6 * scale, (255, 255, 255, 255) if not selected else (214, 52, 44, 255))
    if selected:
        ink = (255, 255, 255, 255)
        canvas.segment(9.5 * scale, 15.5 * scale, 13.5 * scale, 19.5 * scale, 2.4 * scale, ink)
        canvas.segment(13.5 * scale, 19.5 * scale, 21 * scale, 10.5 * scale, 2.4 * scale, ink)
    return canvas


def row(scale, top, bottom, line):
    width, height = 320 * scale, 60 * scale
    canvas = Canvas(width, height)
    canvas.vertical_gradient(top, bottom)
    canvas.vertical_gradient(line, line, (0, height - scale, width, height))
    return canvas


def wide_navbar(scale, body, dots):
    """The whiteout theme's wide bar picture, which the sharing screen's text button wears: the
    product's speech bubble centred on a clear strip."""
    s = scale
    width, height = 160 * s, 44 * s
    canvas = Canvas(width, height)
    left, top = 66 * s, 7 * s
    canvas.rounded_rect((left, top, left + 28 * s, top + 21 * s), 8 * s, body)
    canvas.triangle([(left + 6 * s, top + 19 * s), (left + 13 * s, top + 19 * s),
                     (left + 3 * s, top + 29 * s)], body)
    for i in range(3):
        canvas.circle(left + (8 + 6 * i) * s, top + 10.5 * s, 2 * s, dots)
def text_logo(scale, ink, dots):
    # The text channel's mark on the tell-a-friend screen's orange button: a speech bubble with
    # typing dots on a clear ground, so that the button's own colour shows around it.
    width, height = 160 * scale, 44 * scale
    canvas = Canvas(width, height)
    canvas.rounded_rect((62 * scale, 6 * scale, 98 * scale, 32 * scale), 10 * scale, ink)
    canvas.triangle([(68 * scale, 30 * scale), (78 * scale, 30 * scale), (64 * scale, 39 * scale)], ink)
    for i in range(3):
        canvas.circle((71 + 9 * i) * scale, 19 * scale, 2.5 * scale, dots)
    return canvas


# Emoticons: the client's table of codes and picture names (resources/emoticons.txt, which the
# client reads too), and one face per picture name, drawn on a 32-unit grid at 16 and 32 pixels.
EMOTICON_TABLE = os.path.join(RESOURCES, "emoticons.txt")


def emoticon_names():
    """The picture names of the emoticon table, in its order, once each."""
    names = []
    with open(EMOTICON_TABLE, encoding="utf-8") as table:
        for line in table:
            words = line.split()
            if len(words) == 2 and not words[0].startswith("#") and words[1] not in names:
                names.append(words[1])
    return names


def arc(cx, cy, rx, ry, start, end, steps=12):
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps)))
            for i in range(steps + 1)]


def emoticon(size, name, face, ink):
    k = size / 32.0
    canvas = Canvas(size, size)
    P = lambda pts: [(x * k, y * k) for x, y in pts]
    stroke = max(1.0, 2.0 * k)
    fill = (214, 60, 40, 255) if name == "angry" else face
    canvas.circle(16 * k, 16 * k, 15 * k, ink)
    canvas.circle(16 * k, 16 * k, 13.6 * k, fill)

    def eyes(radius=2.2):
        canvas.circle(11 * k, 13 * k, radius * k, ink)
        canvas.circle(21 * k, 13 * k, radius * k, ink)

    smile = P(arc(16, 17, 7, 6, 20, 160))
    frown = P(arc(16, 25, 7, 5, 200, 340))
    wavy = P([(9, 23), (12, 21), (15, 23), (18, 21), (21, 23), (23, 21)])
    if name == "angry":
        eyes()
        canvas.segment(7 * k, 8 * k, 13 * k, 11 * k, stroke, ink)
        canvas.segment(25 * k, 8 * k, 19 * k, 11 * k, stroke, ink)
        canvas.curve(frown, stroke, ink)
    elif name == "blush":
        eyes()
        canvas.circle(8 * k, 19 * k, 3 * k, (250, 120, 140, 200))
        canvas.circle(24 * k, 19 * k, 3 * k, (250, 120, 140, 200))
        canvas.curve(smile, stroke, ink)
    elif name == "cool":
        canvas.rounded_rect((6 * k, 10 * k, 15 * k, 16 * k), 2 * k, ink)
        canvas.rounded_rect((17 * k, 10 * k, 26 * k, 16 * k), 2 * k, ink)
        canvas.segment(14 * k, 12 * k, 18 * k, 12 * k, stroke, ink)
        canvas.curve(smile, stroke, ink)
    elif name == "crying":
        eyes()
        canvas.circle(10 * k, 19 * k, 2 * k, (70, 140, 230, 255))
        canvas.circle(22 * k, 19 * k, 2 * k, (70, 140, 230, 255))
        canvas.curve(frown, stroke, ink)
    elif name == "happy":
        eyes()
        canvas.curve(smile, stroke, ink)
    elif name == "hypnotized":
        for cx in (11, 21):
            canvas.curve(P(arc(cx, 13, 3.5, 3.5, 0, 360, 16)), max(1.0, 1.2 * k), ink)
            canvas.circle(cx * k, 13 * k, 1 * k, ink)
        canvas.segment(11 * k, 23 * k, 21 * k, 23 * k, stroke, ink)
    elif name == "laughing":
        canvas.curve(P(arc(11, 14, 3, 2.5, 180, 360)), stroke, ink)
        canvas.curve(P(arc(21, 14, 3, 2.5, 180, 360)), stroke, ink)
        canvas.triangle(P([(8, 19), (24, 19), (16, 27)]), ink)
    elif name == "sad":
        eyes()
        canvas.curve(frown, stroke, ink)
    elif name == "silly":
        canvas.circle(11 * k, 13 * k, 3.2 * k, ink)
        canvas.circle(21 * k, 13 * k, 1.6 * k, ink)
        canvas.curve(wavy, stroke, ink)
    elif name == "smarty":
        for cx in (11, 21):
            canvas.curve(P(arc(cx, 13, 4, 4, 0, 360, 16)), max(1.0, 1.2 * k), ink)
        eyes(1.4)
        canvas.curve(smile, stroke, ink)
    elif name == "surprise":
        eyes(2.6)
        canvas.circle(16 * k, 23 * k, 3.5 * k, ink)
    elif name == "tongue":
        eyes()
        canvas.curve(smile, stroke, ink)
        canvas.circle(19 * k, 24.5 * k, 3 * k, (230, 80, 100, 255))
    elif name == "wink":
        canvas.circle(11 * k, 13 * k, 2.2 * k, ink)
        canvas.segment(18 * k, 13 * k, 24 * k, 13 * k, stroke, ink)
        canvas.curve(smile, stroke, ink)
    elif name == "worried":
        eyes()
        canvas.segment(8 * k, 8 * k, 13 * k, 7 * k, stroke, ink)
        canvas.segment(24 * k, 8 * k, 19 * k, 7 * k, stroke, ink)
        canvas.curve(wavy, stroke, ink)
    return canvas


def write_emoticons(theme, face, ink):
    folder = os.path.join(RESOURCES, "themes", theme, "emoticons")
    names = emoticon_names()
    for name in names:
        for size in (16, 32):
            path = os.path.join(folder, "%s-%dx%d.png" % (name, size, size))
            emoticon(size, name, face, ink).save(path)
    print("wrote themes/%s/emoticons (%d pictures)" % (theme, 2 * len(names)))


def write(path, make, scales=(1,)):
    for scale in scales:
        name = path if scale == 1 else path.replace(".png", "@2x.png")
        make(scale).save(os.path.join(RESOURCES, name))
        print("wrote", name)


def main():
    # Fallbacks of the style sheet and the default skin, at the top of the bundle.
    write("gradientBackground.png",
          lambda s: background(s, (20, 70, 92, 255), (4, 22, 34, 255), (255, 255, 255, 6)))
    write("navbar-icon.png", lambda s: navbar_icon(s, (255, 255, 255, 255), (0, 64, 82, 255)), (1, 2))
    write("outbound_bubble.png",
          lambda s: bubble(s, (186, 226, 150, 255), (140, 200, 96, 255), (92, 150, 60, 255), False))
    write("inbound_bubble.png",
          lambda s: bubble(s, (255, 255, 255, 255), (226, 230, 236, 255), (150, 158, 170, 255), True))
    write("system_bubble.png", system_bubble)
    write("error-24x24.png", lambda s: status_icon(s, (214, 52, 44, 255), "!"), (1, 2))
    write("unknownStatus-24x24.png", lambda s: status_icon(s, (140, 146, 156, 255), "?"), (1, 2))
    write("noInternet-24x24.png", lambda s: status_icon(s, (230, 140, 30, 255), "x"), (1, 2))
    write("selectedRow.png", lambda s: selection_mark(s, True), (1, 2))
    write("unselectedRow.png", lambda s: selection_mark(s, False), (1, 2))
    write("squareRowWhite.png",
          lambda s: row(s, (255, 255, 255, 255), (240, 242, 245, 255), (200, 204, 210, 255)))

    # "default": deep teal with green outgoing bubbles.
    write("themes/default/background.png",
          lambda s: background(s, (12, 84, 104, 255), (2, 26, 40, 255), (255, 255, 255, 8)), (1, 2))
    write("themes/default/navbar-icon.png",
          lambda s: navbar_icon(s, (255, 255, 255, 255), (0, 64, 82, 255)), (1, 2))
    write("themes/default/row.png",
          lambda s: row(s, (255, 255, 255, 235), (232, 240, 244, 235), (170, 190, 200, 255)))
    write("themes/default/outbound.png",
          lambda s: bubble(s, (186, 226, 150, 255), (140, 200, 96, 255), (92, 150, 60, 255), False),
          (1, 2))
    write("themes/default/inbound.png",
          lambda s: bubble(s, (255, 255, 255, 255), (226, 230, 236, 255), (150, 158, 170, 255), True),
          (1, 2))

    # "whiteout": white and light grey, blue outgoing bubbles.
    write("themes/whiteout/background.png",
          lambda s: background(s, (252, 252, 252, 255), (214, 218, 224, 255), (0, 0, 0, 5)), (1, 2))
    write("themes/whiteout/navbar-icon.png",
          lambda s: navbar_icon(s, (90, 96, 110, 255), (255, 255, 255, 255)), (1, 2))
    write("themes/whiteout/row.png",
          lambda s: row(s, (255, 255, 255, 255), (246, 246, 248, 255), (214, 214, 220, 255)))
    write("themes/whiteout/outbound.png",
          lambda s: bubble(s, (170, 206, 255, 255), (112, 168, 250, 255), (70, 120, 200, 255), False),
          (1, 2))
    write("themes/whiteout/inbound.png",
          lambda s: bubble(s, (250, 250, 250, 255), (228, 228, 232, 255), (170, 170, 178, 255), True),
          (1, 2))
    write("themes/whiteout/whiteout-navbar.png",
          lambda s: wide_navbar(s, (255, 255, 255, 255), (232, 118, 0, 255)),
          (1, 2))
          lambda s: text_logo(s, (255, 255, 255, 255), (235, 120, 0, 255)), (1, 2))

    write_emoticons("default", (255, 214, 64, 255), (60, 40, 10, 255))
    write_emoticons("whiteout", (250, 250, 250, 255), (70, 76, 90, 255))


if __name__ == "__main__":
    main()
