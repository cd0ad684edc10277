#!/usr/bin/env python3
"""The screenshot tool draws the shades as a terminal's font does, dots of the
two colours (not a blend), and the double-line corners of a button joined,
not crossing.

  glyph_shapes_test.py SCREENSHOT_TOOL
"""
import sys

from raster import CELL_H, CELL_W, SKIP, Pictures, missing_rasteriser

GREY, BLACK, DARK_GREY = (170, 170, 170), (0, 0, 0), (85, 85, 85)

# (picture, keys, cell on the desktop or in the shadow, foreground, background,
# share of the cell in the foreground). The wallpaper list's first three
# entries are the shades ░ ▒ ▓; the dialog's shadow keeps ░ in dark grey.
SHADES = [
    ("light", "", (1, 4), GREY, BLACK, 0.25),
    ("shadow", "", (10, 70), DARK_GREY, BLACK, 0.25),
    ("medium", "A-w Down", (1, 4), GREY, BLACK, 0.50),
    ("dark", "A-w Down Down", (1, 4), GREY, BLACK, 0.75),
]

# The OK button's frame at start-up: (cell, arm across, arm along), with
# arms as signs: +1 right or down, -1 left or up.
CORNERS = [((6, 57), 1, 1), ((6, 67), -1, 1), ((8, 57), 1, -1), ((8, 67), -1, -1)]
GAP = 2  # the two strokes of a double line, either side of the cell's centre


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def shade_faults(pictures):
    faults = []
    for name, keys, cell, fore, back, share in SHADES:
        # At twice the size every square of the pattern covers whole pixels;
        # at the README's own size both colours still show, unblended.
        svg = pictures.shot(name, keys)
        for zoom in (2, 1):
            pixels = [p[:3] for line in pictures.raster(svg, zoom, cell) for p in line]
            lit = sum(near(p, fore) for p in pixels)
            dark = sum(near(p, back) for p in pixels)
            what = f"{name} shade at {cell}, zoom {zoom}"
            if not lit or not dark:
                faults.append(f"{what}: {lit} pixels of {fore}, {dark} of {back}; a pattern shows both")
            elif zoom == 2 and (lit + dark != len(pixels) or abs(lit / len(pixels) - share) > 0.01):
                faults.append(f"{what}: {lit} of {len(pixels)} pixels in {fore}, {dark} in {back}; "
                              f"the pattern has {share:.0%} in the foreground and nothing between")
    return faults


def corner_faults(pictures, zoom=4):
    svg = pictures.shot("start-up", "")
    faults = []
    for cell, across, along in CORNERS:
        rows = pictures.raster(svg, zoom, cell)
        at = lambda x, y: rows[int(y * zoom)][int(x * zoom)][:3]
        cx, cy = CELL_W / 2, CELL_H / 2
        blank = at(cx, cy)
        outer = at(cx - across * GAP, cy - along * GAP)
        inner = at(cx + across * GAP, cy + along * GAP)
        # Where the strokes would cross: the inner ones run on to the outer.
        stubs = [at(cx + across * GAP, cy), at(cx, cy + along * GAP)]
        if near(outer, blank) or near(inner, blank):
            faults.append(f"corner at {cell}: outer {outer}, inner {inner}, the cell {blank}; both strokes turn")
        for s in stubs:
            if not near(s, blank):
                faults.append(f"corner at {cell}: {s} inside the corner where the cell is {blank}; "
                              "the strokes cross instead of joining")
    return faults


def main():
    tool = sys.argv[1]
    if reason := missing_rasteriser():
        print(reason)
        return SKIP
    with Pictures(tool) as pictures:
        faults = shade_faults(pictures) + corner_faults(pictures)
    if faults:
        print("\n".join(faults))
        return 1
    print(f"{len(SHADES)} shades as dot patterns, {len(CORNERS)} double-line corners joined")
    return 0


if __name__ == "__main__":
    sys.exit(main())
