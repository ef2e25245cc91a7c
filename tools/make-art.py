#!/usr/bin/env python3
"""Writes the SVG sources of the menu, header, background, glyph, cursor,
splash and icon pictures into assets/art/.

The drawings share one look (blue buttons, turquoise frames, gold striped
lettering), so they are built here from common pieces instead of being kept
in step by hand. The generated SVGs are committed; run this after changing a
drawing, then tools/render-art.sh to refresh the PNGs.

Usage: tools/make-art.py [output directory, default assets/art]
"""

import math
import os
import sys

FONT = "DejaVu Sans"
# DejaVu Sans Bold: height of capitals and digits, as a fraction of the em.
CAP_HEIGHT = 0.729

NAVY = "#173f96"  # backdrop behind rounded frames, so header pieces are opaque
BLUE_LIGHT = "#2a7be4"
BLUE = "#1f5fd1"
BLUE_DEEP = "#1a4fb4"
# Digits are darker than the buttons so that they stand out on the blue
# background and behind the pale glass of the jars.
GLYPH_BLUE_TOP = "#1a4cb8"
GLYPH_BLUE_BOTTOM = "#0c2d78"
TURQUOISE = "#35c9c3"
TURQUOISE_LIGHT = "#8ff0ea"
TURQUOISE_DARK = "#1e9f9a"
GOLD_LIGHT = "#ffd54a"
GOLD = "#f2b02b"
GOLD_DARK = "#c9811a"
INK = "#2a2438"
ORANGE = "#ff8a00"
ORANGE_LIGHT = "#ffae3d"

STRIPE = 3  # height of one gold stripe in menu lettering, in pixels


def svg(width, height, body, view=None):
    view = view or f"0 0 {width} {height}"
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="{view}">\n{body}</svg>\n'
    )


def stripes(ident, y0, stripe, light=GOLD_LIGHT, dark=GOLD):
    """Horizontal stripes of one colour pair, starting at y0, repeated forever."""
    return (
        f'<linearGradient id="{ident}" gradientUnits="userSpaceOnUse" '
        f'x1="0" y1="{y0}" x2="0" y2="{y0 + 2 * stripe}" spreadMethod="repeat">'
        f'<stop offset="0" stop-color="{light}"/><stop offset="0.5" stop-color="{light}"/>'
        f'<stop offset="0.5" stop-color="{dark}"/><stop offset="1" stop-color="{dark}"/>'
        "</linearGradient>\n"
    )


def vertical(ident, *stops):
    parts = "".join(
        f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "") + "/>"
        for o, c, a in stops
    )
    return f'<linearGradient id="{ident}" x1="0" y1="0" x2="0" y2="1">{parts}</linearGradient>\n'


def common_defs(p):
    """Gradients shared by the framed tiles; p prefixes the ids."""
    return (
        vertical(f"{p}frame", (0, TURQUOISE_LIGHT, 1), (0.45, TURQUOISE, 1), (1, TURQUOISE_DARK, 1))
        + vertical(f"{p}blue", (0, BLUE_LIGHT, 1), (0.55, BLUE, 1), (1, BLUE_DEEP, 1))
        + vertical(f"{p}gloss", (0, "#ffffff", 0.55), (0.5, "#ffffff", 0.12), (0.51, "#ffffff", 0))
        + vertical(f"{p}goldfield", (0, "#fff3c4", 0.6), (0.45, "#ffffff", 0.1), (0.5, "#ffffff", 0))
    )


def framed_tile(p, x, y, w, h, r, field, frame=5, gloss=True):
    """A rounded turquoise frame around a field of the given paint."""
    fx, fy, fw, fh = x + frame, y + frame, w - 2 * frame, h - 2 * frame
    fr = max(r - frame + 1, 2)
    out = (
        f'<rect x="{x + 0.75}" y="{y + 0.75}" width="{w - 1.5}" height="{h - 1.5}" rx="{r}" '
        f'fill="url(#{p}frame)" stroke="{TURQUOISE_LIGHT}" stroke-width="1.5"/>\n'
        f'<rect x="{fx}" y="{fy}" width="{fw}" height="{fh}" rx="{fr}" fill="{field}"/>\n'
    )
    if gloss:
        out += (
            f'<rect x="{fx}" y="{fy}" width="{fw}" height="{fh}" rx="{fr}" '
            f'fill="url(#{p}gloss)"/>\n'
        )
    # A thin shadow inside the frame gives the field some depth.
    out += (
        f'<rect x="{fx + 0.5}" y="{fy + 0.5}" width="{fw - 1}" height="{fh - 1}" rx="{fr}" '
        f'fill="none" stroke="{INK}" stroke-opacity="0.35" stroke-width="1"/>\n'
    )
    return out


def text(x, baseline, size, content, fill, extra="", anchor="middle"):
    return (
        f'<text x="{x}" y="{baseline}" font-family="{FONT}" font-weight="bold" '
        f'font-size="{size}" text-anchor="{anchor}" fill="{fill}" {extra}>{content}</text>\n'
    )


def centred_baseline(middle, size):
    return round(middle + CAP_HEIGHT * size / 2, 2)


def banner(p, y, word, size):
    """The gold striped title banner: dark capitals on a striped field."""
    out = framed_tile(p, 0, y, 300, 60, 14, f"url(#{p}field)", gloss=False)
    out += f'<rect x="5" y="{y + 5}" width="290" height="50" rx="10" fill="url(#{p}goldfield)"/>\n'
    base = centred_baseline(y + 30, size)
    out += text(150, base + 1.2, size, word, "#fff6d0", 'fill-opacity="0.8"')
    out += text(150, base, size, word, INK)
    return out


def banner_defs(p, y):
    return stripes(f"{p}field", y + 5, 4)


def button(p, y, caption, size=30):
    """A blue menu button whose caption letters are filled with gold stripes."""
    out = framed_tile(p, 0, y, 300, 60, 14, f"url(#{p}blue)")
    base = centred_baseline(y + 30, size)
    # The captions keep to the left: the hint picture covers the right end.
    cx = 134
    out += text(cx + 1.5, base + 2, size, caption, INK,
                'fill-opacity="0.45" stroke="#0b2466" stroke-opacity="0.45" stroke-width="5" '
                'stroke-linejoin="round"')
    out += text(cx, base, size, caption, f"url(#{p}letters)",
                f'stroke="{INK}" stroke-width="4" stroke-linejoin="round" paint-order="stroke fill"')
    # Gloss over the upper half of the letters.
    out += text(cx, base, size, caption, f"url(#{p}lettergloss)")
    return out


def menu():
    body = "<defs>\n" + common_defs("m")
    body += banner_defs("m", 0)
    captions = ["УРОК 1", "УРОК 2", "УРОК 3", "НА САЙТ", "В Ы Х О Д"]
    for row in range(1, 6):
        y = 60 * row
        top = y + 30 - 30 * CAP_HEIGHT / 2
        body += stripes(f"r{row}letters", round(top), STRIPE)
        body += (
            f'<linearGradient id="r{row}lettergloss" gradientUnits="userSpaceOnUse" '
            f'x1="0" y1="{top:.2f}" x2="0" y2="{top + 30 * CAP_HEIGHT:.2f}">'
            '<stop offset="0" stop-color="#ffffff" stop-opacity="0.6"/>'
            '<stop offset="0.45" stop-color="#ffffff" stop-opacity="0.15"/>'
            '<stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/></linearGradient>\n'
        )
    body += "</defs>\n"
    body += f'<rect width="300" height="360" fill="{NAVY}"/>\n'
    body += banner("m", 0, "Л У М П А С Ы", 30)
    for row, caption in enumerate(captions, start=1):
        # Each row refers to its own stripe gradients so it stands alone.
        b = button("m", 60 * row, caption)
        b = b.replace("url(#mletters)", f"url(#r{row}letters)")
        b = b.replace("url(#mlettergloss)", f"url(#r{row}lettergloss)")
        body += b
    return svg(300, 360, body)


def splash():
    body = "<defs>\n" + common_defs("s") + banner_defs("s", 0) + "</defs>\n"
    body += f'<rect width="300" height="60" fill="{NAVY}"/>\n'
    body += banner("s", 0, "ЗЕНТРОВИК", 36)
    return svg(300, 60, body)


def sel1():
    # The alpha falls fast near the corner, so that over the small exit button
    # the gloss reads as a lit top edge rather than a white wash.
    body = (
        "<defs>\n"
        '<linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.93"/>'
        '<stop offset="0.06" stop-color="#ffffff" stop-opacity="0.66"/>'
        '<stop offset="0.2" stop-color="#ffffff" stop-opacity="0.4"/>'
        '<stop offset="0.45" stop-color="#ffffff" stop-opacity="0.18"/>'
        '<stop offset="0.75" stop-color="#ffffff" stop-opacity="0.05"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/>'
        "</linearGradient>\n</defs>\n"
        '<rect width="300" height="60" fill="url(#g)"/>\n'
    )
    return svg(300, 60, body)


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(pts)


def star():
    pts = star_points(20, 21.5, 18.5, 8.2)
    gloss = star_points(20, 21.5, 15.5, 6.4)
    body = (
        "<defs>\n"
        '<radialGradient id="f" cx="0.42" cy="0.35" r="0.7">'
        '<stop offset="0" stop-color="#fff4a8"/>'
        f'<stop offset="0.45" stop-color="{GOLD_LIGHT}"/>'
        f'<stop offset="1" stop-color="{GOLD}"/></radialGradient>\n'
        + vertical("gl", (0, "#ffffff", 0.75), (0.45, "#ffffff", 0.15), (0.5, "#ffffff", 0))
        + '<clipPath id="top"><rect x="0" y="0" width="40" height="22"/></clipPath>\n'
        "</defs>\n"
        f'<polygon points="{pts}" fill="{GOLD_DARK}" fill-opacity="0.35" '
        'stroke="#8a5200" stroke-opacity="0.3" stroke-width="2" stroke-linejoin="round" '
        'transform="translate(0.6 1.2)"/>\n'
        f'<polygon points="{pts}" fill="url(#f)" stroke="#d9861a" stroke-width="1.6" '
        'stroke-linejoin="round"/>\n'
        f'<polygon points="{gloss}" fill="url(#gl)" clip-path="url(#top)"/>\n'
        '<ellipse cx="14.5" cy="15.5" rx="3" ry="1.8" fill="#ffffff" fill-opacity="0.8" '
        'transform="rotate(-35 14.5 15.5)"/>\n'
    )
    return svg(40, 40, body)


def exit_button():
    body = "<defs>\n" + common_defs("e")
    body += (
        '<linearGradient id="light" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#fff6c8"/>'
        f'<stop offset="0.5" stop-color="{GOLD_LIGHT}"/>'
        f'<stop offset="1" stop-color="{GOLD}"/></linearGradient>\n'
        + stripes("jamb", 12, 2)
        + "</defs>\n"
    )
    body += f'<rect width="60" height="60" fill="{NAVY}"/>\n'
    body += framed_tile("e", 0, 0, 60, 60, 12, "url(#eblue)", gloss=False)
    # Doorway: a striped gold frame around the bright opening, its door
    # swung open inwards.
    door = "M29,50 V21 A10.5,10.5 0 0 1 50,21 V50 Z"
    opening = "M32.5,50 V21.5 A7,7 0 0 1 46.5,21.5 V50 Z"
    leaf = "M46.5,18.5 L41.5,22 L41.5,47.5 L46.5,50 Z"
    body += f'<path d="{door}" fill="url(#jamb)" stroke="{INK}" stroke-width="1.3"/>\n'
    body += f'<path d="{opening}" fill="url(#light)" stroke="{GOLD_DARK}" stroke-width="0.8"/>\n'
    body += (f'<path d="{leaf}" fill="{GOLD}" stroke="{GOLD_DARK}" stroke-width="0.8" '
             'stroke-linejoin="round"/>\n')
    body += f'<circle cx="43" cy="35" r="0.9" fill="{INK}"/>\n'
    body += f'<rect x="26" y="49.5" width="27" height="2.5" rx="1" fill="{INK}" fill-opacity="0.6"/>\n'
    # The running figure, heading into the doorway.
    limbs = (
        "M25,21 L20.5,32.5 "               # body
        "M23.5,24 L28.5,28 L33,26 "        # front arm
        "M23.5,24 L17.5,24.5 L14,29.5 "    # back arm
        "M20.5,32.5 L27.5,37 L27,46 "      # front leg
        "M20.5,32.5 L15.5,40 L9.5,39.5"    # back leg
    )
    body += (
        f'<path d="{limbs}" fill="none" stroke="#ffffff" stroke-width="7.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        '<circle cx="27.5" cy="14.5" r="6.2" fill="#ffffff"/>\n'
        f'<path d="{limbs}" fill="none" stroke="{BLUE}" stroke-width="4.8" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'<circle cx="27.5" cy="14.5" r="4.8" fill="{BLUE}"/>\n'
        '<circle cx="26.2" cy="13" r="1.6" fill="#ffffff" fill-opacity="0.6"/>\n'
    )
    body += '<rect x="5" y="5" width="50" height="50" rx="8" fill="url(#egloss)" fill-opacity="0.6"/>\n'
    return svg(60, 60, body)


def bar():
    body = "<defs>\n" + common_defs("b") + "</defs>\n"
    body += f'<rect width="440" height="60" fill="{NAVY}"/>\n'
    body += framed_tile("b", 0, 0, 440, 60, 14, "url(#bblue)")
    return svg(440, 60, body)


def fon1():
    streaks = [
        # (centre x, centre y, length, width, angle, opacity)
        (260, 300, 1300, 70, -32, 0.2),
        (560, 320, 1300, 50, 28, 0.17),
        (640, 140, 1100, 30, -32, 0.10),
        (170, 470, 1100, 36, 28, 0.10),
        (420, 560, 1200, 110, -12, 0.07),
    ]
    body = (
        "<defs>\n"
        '<radialGradient id="bg" cx="0.5" cy="0.45" r="0.75">'
        f'<stop offset="0" stop-color="{BLUE_LIGHT}"/>'
        f'<stop offset="0.6" stop-color="{BLUE}"/>'
        '<stop offset="1" stop-color="#15449f"/></radialGradient>\n'
        '<filter id="soft" x="-0.2" y="-2" width="1.4" height="5">'
        '<feGaussianBlur stdDeviation="14"/></filter>\n'
        '<linearGradient id="streak" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0"/>'
        '<stop offset="0.5" stop-color="#ffffff" stop-opacity="1"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>\n'
        "</defs>\n"
        '<rect width="800" height="600" fill="url(#bg)"/>\n'
        '<g filter="url(#soft)">\n'
    )
    for cx, cy, length, width, angle, opacity in streaks:
        body += (
            f'<rect x="{cx - length / 2}" y="{cy - width / 2}" width="{length}" height="{width}" '
            f'rx="{width / 2}" fill="url(#streak)" fill-opacity="{opacity}" '
            f'transform="rotate({angle} {cx} {cy})"/>\n'
        )
    body += "</g>\n"
    # A faint sparkle where the two main streaks cross.
    body += (
        '<radialGradient id="spark"><stop offset="0" stop-color="#ffffff" stop-opacity="0.18"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>\n'
        '<circle cx="412" cy="398" r="120" fill="url(#spark)"/>\n'
    )
    return svg(800, 600, body)


def cursor():
    arrow = "M3.6,2.2 L3.6,24.5 L9,19.6 L13,28.4 L17,26.6 L13.1,18 L20.2,18 Z"
    body = (
        "<defs>\n"
        '<linearGradient id="f" x1="0" y1="0" x2="1" y2="1">'
        f'<stop offset="0" stop-color="#5fa8ff"/><stop offset="0.5" stop-color="{BLUE_LIGHT}"/>'
        f'<stop offset="1" stop-color="{BLUE}"/></linearGradient>\n'
        "</defs>\n"
        f'<path d="{arrow}" fill="none" stroke="{INK}" stroke-opacity="0.55" stroke-width="4" '
        'stroke-linejoin="round" transform="translate(0.5 0.8)"/>\n'
        f'<path d="{arrow}" fill="url(#f)" stroke="#ffffff" stroke-width="2.4" '
        'stroke-linejoin="round" paint-order="stroke fill"/>\n'
        '<path d="M4.8,5.2 L4.8,15.5 L10.5,12.8 Z" fill="#ffffff" fill-opacity="0.45"/>\n'
    )
    return svg(32, 32, body)


def mainicon():
    size = 190
    base = centred_baseline(128, size)
    top = base - CAP_HEIGHT * size
    body = (
        "<defs>\n"
        + common_defs("i")
        + stripes("letter", round(top) - 2, 13)
        + '<linearGradient id="lg" gradientUnits="userSpaceOnUse" '
        f'x1="0" y1="{top:.1f}" x2="0" y2="{base:.1f}">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>'
        '<stop offset="0.45" stop-color="#ffffff" stop-opacity="0.12"/>'
        '<stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/></linearGradient>\n'
        "</defs>\n"
    )
    body += framed_tile("i", 4, 4, 248, 248, 52, "url(#iblue)", frame=18)
    body += text(134, base + 8, size, "З", "#0b2466", 'fill-opacity="0.45"')
    body += text(128, base, size, "З", "url(#letter)",
                 f'stroke="{INK}" stroke-width="16" stroke-linejoin="round" paint-order="stroke fill"')
    body += text(128, base, size, "З", "url(#lg)")
    return svg(256, 256, body)


# Glyphs: resource stem, character drawn, nudges (x, y) in pixels that centre
# the ink in the cell, extra weight in pixels (the font's signs are thinner
# than its digits). The signs sit on the maths axis and the colon on the
# baseline; both are lifted to the middle of the cell.
GLYPHS = [(f"fig{d}", str(d), 0, 0, 0) for d in range(10)] + [
    ("fpls", "+", 0, -4, 2.6),
    ("fmin", "\u2212", 0, -4, 3.4),
    ("fmul", "\u00d7", 0.5, -4, 2.6),
    ("fdiv", ":", -3, -7, 0.6),
    ("fequ", "=", 0, -4, 1.6),
    ("fask", "?", -1, 0, 0),
]
GLYPH_SIZE = 76
SIGN_SIZE = 66  # the signs are wider than the digits
GLYPH_SQUEEZE = 0.76  # drawn a little narrow, to fill the tall cell
# Text x that centres a digit's ink; rsvg applies the anchor's shift of half
# the advance unscaled, hence not simply the middle of the cell.
GLYPH_CENTRE = 27.4
OUTLINE = 4.4


def glyph(char, fill_top, fill_bottom, dx, dy, weight):
    size = SIGN_SIZE if char in "+\u2212\u00d7=" else GLYPH_SIZE
    base = centred_baseline(35.5, size) + dy
    body = (
        "<defs>\n"
        f'<linearGradient id="f" gradientUnits="userSpaceOnUse" x1="0" y1="6" x2="0" y2="66">'
        f'<stop offset="0" stop-color="{fill_top}"/><stop offset="1" stop-color="{fill_bottom}"/>'
        "</linearGradient>\n</defs>\n"
        f'<g transform="translate({GLYPH_CENTRE + dx} 0) scale({GLYPH_SQUEEZE} 1)">\n'
        + text(0, base, size, char, "#ffffff",
               f'stroke="#ffffff" stroke-width="{OUTLINE + weight}" stroke-linejoin="round"')
        + text(0, base, size, char, "url(#f)",
               (f'stroke="url(#f)" stroke-width="{weight}" stroke-linejoin="round"' if weight else ""))
        + "</g>\n"
    )
    return svg(42, 71, body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets", "art")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "menu": menu(),
        "splash": splash(),
        "sel1": sel1(),
        "star": star(),
        "exit": exit_button(),
        "bar": bar(),
        "fon1": fon1(),
        "cur1": cursor(),
        "mainicon": mainicon(),
    }
    for stem, char, dx, dy, weight in GLYPHS:
        pictures[stem] = glyph(char, GLYPH_BLUE_TOP, GLYPH_BLUE_BOTTOM, dx, dy, weight)
        pictures[stem + "i"] = glyph(char, ORANGE_LIGHT, ORANGE, dx, dy, weight)
    for name, content in sorted(pictures.items()):
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(content)


if __name__ == "__main__":
    main()
