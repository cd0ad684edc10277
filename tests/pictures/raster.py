"""Pictures from the screenshot tool, rasterised by rsvg-convert and read back
as rows of (r, g, b, a) pixels."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

CELL_W, CELL_H = 9, 18
# The shade patterns' tile: a cell holds 3 by 6 of them, each a 2 by 2 grid of
# squares of which the top left is always filled.
SHADE_TILE = 3
SKIP = 77


def missing_rasteriser():
    if shutil.which("rsvg-convert"):
        return None
    return "rsvg-convert is not installed (Debian package librsvg2-bin)"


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



class Pictures:
    """A scratch directory of pictures the tool wrote, rasterised on demand."""

    def __init__(self, tool):
        self.tool = tool
        self.dir = tempfile.mkdtemp(prefix="huebench-pictures-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)

    def scenes(self):
        """The README's pictures, as the tool writes them; their directory."""
        subprocess.run([self.tool, "--out-dir", self.dir], check=True, stdout=subprocess.DEVNULL)
        return self.dir

    def raster(self, svg, zoom, cell=None):
        """SVG rasterised at ZOOM; with CELL, (row, col), only that cell."""
        if cell is not None:
            with open(svg, encoding="utf-8") as f:
                text = f.read()
            head, rest = text.split(">", 1)
            x, y = cell[1] * CELL_W, cell[0] * CELL_H
            head = re.sub(r'width="[^"]*" height="[^"]*" viewBox="[^"]*"',
                          f'width="{CELL_W}" height="{CELL_H}" viewBox="{x} {y} {CELL_W} {CELL_H}"', head)
            svg = os.path.join(self.dir, f"cell-{cell[0]}-{cell[1]}-{os.path.basename(svg)}")
            with open(svg, "w", encoding="utf-8") as f:
                f.write(head + ">" + rest)
        png = os.path.join(self.dir, f"{os.path.basename(svg)}-{zoom}.png")
        subprocess.run(["rsvg-convert", "-z", str(zoom), "-o", png, svg], check=True)
        return read_png(png)

    def shot(self, name, keys, rows=25):
        """The screen after KEYS, as the tool writes it; the SVG's path."""
        svg = os.path.join(self.dir, name + ".svg")
        subprocess.run([self.tool, "--rows", str(rows), "--keys", keys, "--out", svg], check=True)
        return svg
