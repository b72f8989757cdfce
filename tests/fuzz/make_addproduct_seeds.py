#!/usr/bin/env python3
"""Writes the seed corpus of AddProductFuzz into the folder given: valid packs of each kind (the
local service's sample packs), and hostile ones: names that climb out, a theme named after the
planted symbolic link, archives with climbing, absolute and backslash entry names, a symbolic-link
entry and a file through it, a folder entry, entries past the size caps, and a damaged archive."""

import base64
import io
import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
AURORA = os.path.join(ROOT, "tools", "localservice", "packs", "theme_aurora")


def b64(data):
    return base64.b64encode(data).decode("ascii")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zip_of(entries):
    """entries: (name, bytes) or (ZipInfo, bytes)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return out.getvalue()


def symlink_entry(name, target):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = (0o120777 << 16)
    return info, target.encode()


def reply(product):
    return ('<?xml version="1.0" encoding="utf-8"?><response><status>success</status>'
            + product + "</response>").encode()


def theme_element(name, images, archive=None, plist=None):
    plist = plist if plist is not None else read(os.path.join(AURORA, "theme.plist"))
    body = "<theme><name>%s</name><themeInfo>%s</themeInfo><images>" % (name, b64(plist))
    for file, data in images:
        body += '<image name="%s">%s</image>' % (file, b64(data))
    body += "</images>"
    if archive is not None:
        body += '<emoticons name="%s">%s</emoticons>' % archive
    return body + "</theme>"


def themes_reply(*themes):
    return reply('<product id="t"><category>theme</category><themes>%s</themes></product>'
                 % "".join(themes))


def theme_reply(name, images, archive=None, plist=None):
    return themes_reply(theme_element(name, images, archive, plist))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    emoticons_dir = os.path.join(AURORA, "emoticons")
    emoticons = zip_of([(n, read(os.path.join(emoticons_dir, n)))
                        for n in sorted(os.listdir(emoticons_dir))[:4]])
    small_images = [(n, read(os.path.join(AURORA, n)))
                    for n in ("inbound.png", "outbound.png", "navbar-icon.png")]
    seeds = {
        "reply-adfree": reply('<product id="adfree"><category>adfree</category></product>'),
        "reply-sound": reply(
            '<product id="s"><category>sound</category><sounds>'
            '<sound name="Bright Chime" mediaPreviewUrl="chime_bright.caf"/>'
            '<sound name="Soft Chime" mediaPreviewUrl="chime_soft.caf"/></sounds></product>'),
        "reply-sound-climbing": reply(
            '<product id="s"><category>sound</category><sounds>'
            '<sound name="x" mediaPreviewUrl="../../../a/sentinel.txt"/></sounds></product>'),
        "reply-theme": theme_reply("aurora", small_images, ("aurora-emoticons.zip", b64(emoticons))),
        "reply-theme-two": themes_reply(theme_element("one", small_images[:1]),
                                        theme_element("two", small_images[1:2])),
        "reply-theme-climbing-name": theme_reply("../../../outside", small_images[:1]),
        "reply-theme-climbing-image": theme_reply("aurora", [("../../../../sentinel.txt", b"x")]),
        "reply-theme-linked": theme_reply("Linked", small_images[:1],
                                          ("e.zip", b64(emoticons))),
        "reply-theme-reserved": theme_reply("aurora", [("theme.plist", b"x")],
                                            ("emoticons", b64(emoticons))),
        "reply-theme-not-base64": theme_reply("aurora", []).replace(
            b"<images></images>", b'<images><image name="a.png">%%%</image></images>'),
        "reply-error": b'<?xml version="1.0"?><response><error id="invalid_product" '
                       b'message="Unknown product"/></response>',
        "zip-valid": emoticons,
        "zip-climbing": zip_of([("../../../../../sentinel.txt", b"overwritten"),
                                ("../../outside/x.png", b"x"), ("ok.png", b"ok")]),
        "zip-absolute": zip_of([("/tmp/kolvo-fuzz-absolute.png", b"x"), ("C:/x.png", b"x")]),
        "zip-backslash": zip_of([("..\\..\\..\\..\\x.png", b"x"), ("a\\b.png", b"b")]),
        "zip-symlink": zip_of([symlink_entry("up", "../../../../.."),
                               ("up/outside/through.png", b"through"),
                               symlink_entry("abs", "/tmp")]),
        "zip-folder-entry": zip_of([("sub/", b""), ("sub/a.png", b"a")]),
        "zip-huge-entry": zip_of([("huge.png", bytes(20 * 1024 * 1024))]),
        "zip-huge-total": zip_of([("big%d.png" % i, bytes(15 * 1024 * 1024)) for i in range(5)]),
        "zip-damaged": emoticons[: len(emoticons) // 2],
    }
    for name, data in seeds.items():
        if not name.startswith("reply-") and not name.startswith("zip-"):
            raise SystemExit("bad seed name " + name)
        with open(os.path.join(folder, name), "wb") as f:
            f.write((b"zip:" + data) if name.startswith("zip-") else data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_addproduct_seeds.py <corpus folder>")
    main(sys.argv[1])
