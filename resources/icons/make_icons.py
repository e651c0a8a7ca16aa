#!/usr/bin/env python3
"""Writes the program's icons and bitmaps as SVG files (icon_<id>.svg).

One style for all of them: flat shapes with a dark 1-unit outline on a
16-unit grid (32 for the large pictures), a small fixed palette, no text
except in the about box pictures. Run it after changing a drawing.
"""
import os

INK = "#26323f"      # outlines
PAPER = "#f4f7fb"    # light faces
BLUE = "#3b78c9"
SKY = "#9cc3ee"
GREEN = "#2e9d48"
RED = "#d0362b"
YELLOW = "#f4c21b"
ORANGE = "#ef7d1a"
GREY = "#8a97a6"
BROWN = "#a8743a"


def svg(size, body, width=None, height=None):
    w = width or size
    h = height or size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def lamp(color, glow):
    # A round signal lamp with a highlight; legible at 16 x 16.
    return svg(16, f'''<defs><radialGradient id="g" cx="0.38" cy="0.35" r="0.7">
<stop offset="0" stop-color="{glow}"/><stop offset="1" stop-color="{color}"/></radialGradient></defs>
<circle cx="8" cy="8" r="6.5" fill="url(#g)" stroke="{INK}" stroke-width="1"/>
<ellipse cx="6" cy="5.5" rx="2" ry="1.3" fill="#ffffff" opacity="0.75"/>''')


HANDSET = ("M3.2 5.2c0-1 .8-1.8 1.8-1.8h1.4l1 2.6-1.3 1c.7 1.5 1.9 2.7 3.4 3.4l1-1.3 2.6 1v1.4"
           "c0 1-.8 1.8-1.8 1.8C7.3 13.3 3.2 9.2 3.2 5.2z")


def handset(color, extra=""):
    return svg(16, f'<path d="{HANDSET}" fill="{color}" stroke="{INK}" stroke-width="1" '
                   f'stroke-linejoin="round"/>{extra}')


def card(mark="", speed=""):
    # Small address card of the address list.
    body = (f'<rect x="1.5" y="3.5" width="13" height="9" rx="1" fill="{PAPER}" stroke="{INK}"/>'
            f'<circle cx="4.8" cy="7" r="1.5" fill="{SKY}" stroke="{INK}" stroke-width="0.6"/>'
            f'<path d="M2.8 11c.3-1.4 1-2 2-2s1.7.6 2 2" fill="{SKY}" stroke="{INK}" stroke-width="0.6"/>'
            f'<path d="M8 6.5h5M8 8.5h4M8 10.5h3" stroke="{GREY}" stroke-width="1"/>')
    if speed:
        body += (f'<path d="M12.2 0.8 9.8 5h2l-1.6 3.6 4-5h-2.1l1.3-2.8z" fill="{YELLOW}" '
                 f'stroke="{INK}" stroke-width="0.6" stroke-linejoin="round"/>')
    if mark:
        body += (f'<path d="M9.5 9.5l5 5m0-5l-5 5" stroke="{RED}" stroke-width="2" '
                 f'stroke-linecap="round"/>')
    return svg(16, body)


def device(size_w, size_h, lamps_lit):
    # The telephone system seen from the front: a box with four lamps.
    colors = [GREEN, YELLOW, RED, GREEN] if lamps_lit else [GREY] * 4
    lamps = "".join(
        f'<circle cx="{size_w * 0.28 + i * size_w * 0.13:.1f}" cy="{size_h * 0.62:.1f}" '
        f'r="{size_w * 0.045:.1f}" fill="{c}" stroke="{INK}" stroke-width="0.8"/>'
        for i, c in enumerate(colors))
    return (f'<rect x="{size_w * 0.08:.1f}" y="{size_h * 0.22:.1f}" width="{size_w * 0.84:.1f}" '
            f'height="{size_h * 0.66:.1f}" rx="{size_w * 0.06:.1f}" fill="{BLUE}" stroke="{INK}" '
            f'stroke-width="1.2"/>'
            f'<rect x="{size_w * 0.16:.1f}" y="{size_h * 0.32:.1f}" width="{size_w * 0.68:.1f}" '
            f'height="{size_h * 0.14:.1f}" rx="1" fill="{SKY}" stroke="{INK}" stroke-width="0.8"/>'
            + lamps)


ICONS = {
    # 10: the program: the telephone system with a handset.
    10: svg(32, device(32, 32, True) +
            f'<path d="M20 2.5c-3.6 0-6.5 1.2-6.5 2.8v1.3h3.1l.6-1.6h5.6l.6 1.6h3.1V5.3'
            f'c0-1.6-2.9-2.8-6.5-2.8z" fill="{PAPER}" stroke="{INK}" stroke-width="1"/>'),
    12: lamp(ORANGE, "#ffd09a"),   # dialling
    13: lamp(RED, "#ff9d92"),      # busy
    14: lamp(YELLOW, "#fff3b0"),   # ringing
    15: lamp(GREEN, "#a8f0b4"),    # free
    16: lamp(BLUE, "#bfe0ff"),     # partner answered
    # 17: update: a chip with an arrow into it.
    17: svg(16, f'<rect x="3.5" y="6.5" width="9" height="7" fill="{GREY}" stroke="{INK}"/>'
                f'<path d="M5 13.5v2M8 13.5v2M11 13.5v2" stroke="{INK}"/>'
                f'<path d="M8 0.8v4.4M5.8 3l2.2 2.4L10.2 3" fill="none" stroke="{GREEN}" '
                f'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>'),
    # 18: dial: a green handset with dial waves.
    18: handset(GREEN, f'<path d="M10 2.5a3.5 3.5 0 0 1 3.5 3.5M10 .5a5.5 5.5 0 0 1 5.5 5.5" '
                       f'fill="none" stroke="{INK}" stroke-width="1" stroke-linecap="round"/>'),
    # 19: hang up: a red handset turned down with a bar.
    19: svg(16, f'<g transform="rotate(135 8 8)"><path d="{HANDSET}" fill="{RED}" stroke="{INK}" '
                f'stroke-width="1" stroke-linejoin="round"/></g>'
                f'<path d="M2 14.5h12" stroke="{INK}" stroke-width="1.5" stroke-linecap="round"/>'),
    # 24: hint: a light bulb.
    24: svg(32, f'<path d="M16 3a9 9 0 0 0-5.4 16.2c1.2.9 1.9 2.3 1.9 3.8v1h7v-1c0-1.5.7-2.9 1.9-3.8'
                f'A9 9 0 0 0 16 3z" fill="{YELLOW}" stroke="{INK}" stroke-width="1.2"/>'
                f'<path d="M12.5 26h7M13 28.5h6" stroke="{INK}" stroke-width="1.6" '
                f'stroke-linecap="round"/><path d="M13.5 12.5a3 3 0 0 1 3-3" fill="none" '
                f'stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>'),
    # 26: progress: the telephone system exchanging data with the PC.
    26: svg(32, device(32, 32, True) +
            f'<path d="M6 4.5h14M16 1.5l4 3-4 3M26 4.5H12" fill="none" stroke="{INK}" '
            f'stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>'),
    # 28: incoming calls: a handset ringing.
    28: svg(32, f'<g transform="scale(2)"><path d="{HANDSET}" fill="{BLUE}" stroke="{INK}" '
                f'stroke-width="0.8" stroke-linejoin="round"/></g>'
                f'<path d="M20 5a7 7 0 0 1 7 7M20 1.5a10.5 10.5 0 0 1 10.5 10.5" fill="none" '
                f'stroke="{ORANGE}" stroke-width="2" stroke-linecap="round"/>'),
    # 33: records: a list.
    33: svg(16, f'<rect x="2.5" y="1.5" width="11" height="13" fill="{PAPER}" stroke="{INK}"/>'
                f'<path d="M4.5 4.5h7M4.5 7h7M4.5 9.5h7M4.5 12h5" stroke="{BLUE}"/>'),
    # 34: divert a call: an arrow bending away.
    34: svg(16, f'<path d="M2 13V7.5C2 5 4 3.5 6.5 3.5H12" fill="none" stroke="{BLUE}" '
                f'stroke-width="2.2" stroke-linecap="round"/><path d="M10.5 0.8 14 3.5l-3.5 2.7z" '
                f'fill="{BLUE}" stroke="{INK}" stroke-width="0.8" stroke-linejoin="round"/>'),
    # 35: assign a call in the exchange: an arrow into a handset.
    35: svg(16, f'<g transform="translate(3 3) scale(0.8)"><path d="{HANDSET}" fill="{GREEN}" '
                f'stroke="{INK}" stroke-width="1.2" stroke-linejoin="round"/></g>'
                f'<path d="M1 2.5h6M5 .5l2.2 2-2.2 2" fill="none" stroke="{BLUE}" '
                f'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>'),
    # 45: delete mark: a waste bin.
    45: svg(16, f'<path d="M3.5 4.5h9l-1 10h-7z" fill="{GREY}" stroke="{INK}" stroke-linejoin="round"/>'
                f'<path d="M2 3.5h12M6 3.5V1.5h4v2M6.5 6.5v6M9.5 6.5v6" fill="none" stroke="{INK}"/>'),
    # 46: new address: a card with a plus.
    46: svg(16, f'<rect x="1.5" y="3.5" width="11" height="9" rx="1" fill="{PAPER}" stroke="{INK}"/>'
                f'<path d="M4 6.5h6M4 9h4" stroke="{GREY}"/><circle cx="12" cy="11.5" r="3.5" '
                f'fill="{GREEN}" stroke="{INK}"/><path d="M12 9.5v4M10 11.5h4" stroke="#ffffff" '
                f'stroke-width="1.4"/>'),
    # 47: search: a magnifier.
    47: svg(16, f'<circle cx="6.5" cy="6.5" r="4.5" fill="{SKY}" stroke="{INK}" stroke-width="1.2"/>'
                f'<path d="M10 10l4.5 4.5" stroke="{INK}" stroke-width="2.4" stroke-linecap="round"/>'),
    # 48: no function: a speed dial key.
    48: svg(16, f'<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="{PAPER}" stroke="{INK}"/>'
                f'<path d="M9 3.8 6.5 8.3h2.2l-1.6 4 4.2-5.4H9l1.4-3.1z" fill="{YELLOW}" '
                f'stroke="{INK}" stroke-width="0.6" stroke-linejoin="round"/>'),
    # 49: the address book.
    49: svg(16, f'<rect x="3.5" y="1.5" width="10" height="13" rx="1" fill="{BLUE}" stroke="{INK}"/>'
                f'<path d="M2 4h3M2 7h3M2 10h3M2 13h3" stroke="{INK}" stroke-width="1.2"/>'
                f'<rect x="7" y="4" width="4.5" height="3" fill="{PAPER}" stroke="{INK}" '
                f'stroke-width="0.6"/>'),
    # 50: edit: a pencil over a card.
    50: svg(16, f'<rect x="1.5" y="3.5" width="11" height="9" rx="1" fill="{PAPER}" stroke="{INK}"/>'
                f'<path d="M4 6.5h5M4 9h3" stroke="{GREY}"/>'
                f'<path d="M8.5 13.8l.7-2.8 5.3-5.3 2.1 2.1-5.3 5.3z" fill="{ORANGE}" stroke="{INK}" '
                f'stroke-width="0.8" stroke-linejoin="round"/>'),
    51: card(mark=True),               # address with the delete mark
    52: card(),                        # plain address
    53: card(mark=True, speed=True),   # delete mark and speed dial
    54: card(speed=True),              # address with a speed dial
    # 101: tool bar strip of four 16 x 16 images: settings, charges, (print), help.
    101: svg(16, f'''<g>
<circle cx="8" cy="8" r="4.2" fill="{GREY}" stroke="{INK}"/>
<path d="M8 1v2.6M8 12.4V15M1 8h2.6M12.4 8H15M3 3l1.9 1.9M11.1 11.1 13 13M13 3l-1.9 1.9M4.9 11.1 3 13" stroke="{INK}" stroke-width="2"/>
<circle cx="8" cy="8" r="1.6" fill="{PAPER}" stroke="{INK}" stroke-width="0.8"/></g>
<g transform="translate(16 0)">
<ellipse cx="8" cy="12" rx="5.5" ry="2.2" fill="{YELLOW}" stroke="{INK}"/>
<ellipse cx="8" cy="9" rx="5.5" ry="2.2" fill="{YELLOW}" stroke="{INK}"/>
<ellipse cx="8" cy="6" rx="5.5" ry="2.2" fill="{YELLOW}" stroke="{INK}"/>
<path d="M6.5 5.2h3" stroke="{BROWN}" stroke-width="1"/></g>
<g transform="translate(32 0)">
<rect x="3.5" y="1.5" width="9" height="5" fill="{PAPER}" stroke="{INK}"/>
<rect x="1.5" y="6.5" width="13" height="6" rx="1" fill="{GREY}" stroke="{INK}"/>
<rect x="4.5" y="10.5" width="7" height="4" fill="{PAPER}" stroke="{INK}"/></g>
<g transform="translate(48 0)">
<circle cx="8" cy="8" r="6.5" fill="{BLUE}" stroke="{INK}"/>
<path d="M5.8 6.2a2.3 2.3 0 1 1 3.2 2.1c-.7.3-1 .8-1 1.5v.6" fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round"/>
<circle cx="8" cy="12.4" r="1" fill="#ffffff"/></g>''', width=64, height=16),
    # 102: the about box picture: the telephone system.
    102: svg(0, device(96, 64, True) +
             f'<path d="M30 14c0-5 8-8 18-8s18 3 18 8v3h-8l-1.5-4h-17L38 17h-8z" fill="{PAPER}" '
             f'stroke="{INK}" stroke-width="1.2"/>', width=96, height=64),
    # 103: the maker's mark: three rising signal bars in a ring.
    103: svg(0, f'<circle cx="20" cy="20" r="17" fill="{PAPER}" stroke="{INK}" stroke-width="1.5"/>'
                f'<rect x="10" y="22" width="5" height="7" fill="{GREEN}" stroke="{INK}"/>'
                f'<rect x="17.5" y="16" width="5" height="13" fill="{YELLOW}" stroke="{INK}"/>'
                f'<rect x="25" y="10" width="5" height="19" fill="{BLUE}" stroke="{INK}"/>',
             width=40, height=40),
}


# The application icon of the desktop menu (hicolor theme): the picture of
# icon 10 on a 128-unit grid with outlines that still show at 16 x 16.
APP_ICON = svg(128, f'<rect x="8" y="40" width="112" height="76" rx="10" fill="{BLUE}" '
                    f'stroke="{INK}" stroke-width="4"/>'
                    f'<rect x="20" y="52" width="88" height="20" rx="3" fill="{SKY}" '
                    f'stroke="{INK}" stroke-width="3"/>' +
               "".join(f'<circle cx="{31 + i * 22}" cy="93" r="8" fill="{c}" stroke="{INK}" '
                       f'stroke-width="3"/>' for i, c in enumerate([GREEN, YELLOW, RED, GREEN])) +
               f'<path d="M30 14c0-5 8-8 18-8s18 3 18 8v3h-8l-1.5-4h-17L38 17h-8z" '
               f'transform="translate(-32 6) scale(2)" fill="{PAPER}" stroke="{INK}" '
               f'stroke-width="1.6" stroke-linejoin="round"/>')
APP_ICON_FILE = os.path.join("..", "..", "packaging", "org.lumoconfig.LumoConfig.svg")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for number, text in ICONS.items():
        with open(os.path.join(here, f"icon_{number}.svg"), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(here, APP_ICON_FILE), "w", encoding="utf-8") as f:
        f.write(APP_ICON)


if __name__ == "__main__":
    main()
