#!/usr/bin/env python3
"""The screenshot tool's pictures, rasterised at a scale where cell edges fall
between pixels, show no seam between two rows of one background.

  seams_test.py SCREENSHOT_TOOL
"""
import os
import sys

from raster import CELL_H, CELL_W, SHADE_TILE, SKIP, Pictures, missing_rasteriser

ZOOM = 1.37

# (row above, column): the boundary under that row, inside one background,
# away from any glyph. Row 5 is the dialog's blank top line; rows 1-2 the
# shaded desktop; rows 23-24 the desktop below the dialog.
BOUNDARIES = [(5, 30), (5, 60), (1, 4), (23, 40)]

# Where a boundary is looked at across a cell: in the right half of a shade
# tile, where ░ has no dots, so the background shows on either side of it.
X_IN_CELL = SHADE_TILE * 0.75


def main():
    tool = sys.argv[1]
    if reason := missing_rasteriser():
        print(reason)
        return SKIP
    with Pictures(tool) as pictures:
        rows = pictures.raster(os.path.join(pictures.scenes(), "default.svg"), ZOOM)
        faults = []
        for row, col in BOUNDARIES:
            x = int((col * CELL_W + X_IN_CELL) * ZOOM)
            edge = int((row + 1) * CELL_H * ZOOM)          # the pixel row the edge runs through
            inside = rows[int((row + 0.5) * CELL_H * ZOOM)][x]
            assert (row + 1) * CELL_H * ZOOM % 1 > 0.05, "the edge must fall inside a pixel"
            for y in (edge - 1, edge, edge + 1):
                got = rows[y][x]
                if got[3] != 255 or any(abs(a - b) > 2 for a, b in zip(got, inside)):
                    faults.append(f"between rows {row} and {row + 1} at column {col}: pixel {x},{y} is {got}, "
                                  f"the cells are {inside}")
        if faults:
            print("\n".join(faults))
            return 1
        print(f"no seams at {len(BOUNDARIES)} row boundaries")
        return 0


if __name__ == "__main__":
    sys.exit(main())
