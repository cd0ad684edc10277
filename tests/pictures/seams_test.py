#!/usr/bin/env python3
"""The screenshot tool's pictures, rasterised at a scale where cell edges fall
between pixels, show no seam between two rows of one background.

  seams_test.py SCREENSHOT_TOOL
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CELL_W, CELL_H = 9, 18
ZOOM = 1.37


def read_png(path):
    """8-bit RGB or RGBA PNG, as rows of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    assert depth == 8 and colour_type in (2, 6), (depth, colour_type)
    bpp = 4 if colour_type == 6 else 3
    raw, stride, prev, rows, i = zlib.decompress(idat), width * bpp, bytearray(width * bpp), [], 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + bpp]) + ((255,) if bpp == 3 else ()) for x in range(0, stride, bpp)])
        prev = line
    return rows


# (row above, column): the boundary under that row, inside one background,
# away from any glyph. Row 5 is the dialog's blank top line; rows 1-2 the
# shaded desktop; rows 23-24 the desktop below the dialog.
BOUNDARIES = [(5, 30), (5, 60), (1, 4), (23, 40)]


def main():
    tool = sys.argv[1]
    if not shutil.which("rsvg-convert"):
        print("rsvg-convert is not installed (Debian package librsvg2-bin)")
        return 77
    scratch = tempfile.mkdtemp(prefix="huebench-seams-")
    try:
        subprocess.run([tool, "--out-dir", scratch], check=True, stdout=subprocess.DEVNULL)
        png = os.path.join(scratch, "default.png")
        subprocess.run(["rsvg-convert", "-z", str(ZOOM), "-o", png, os.path.join(scratch, "default.svg")], check=True)
        rows = read_png(png)
        faults = []
        for row, col in BOUNDARIES:
            x = int((col + 0.5) * CELL_W * ZOOM)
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
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
