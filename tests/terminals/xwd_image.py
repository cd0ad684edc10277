"""Reads the screenshots xwd writes (ZPixmap, 24 or 32 bits per pixel)."""
from __future__ import annotations

import struct


class Image:
    def __init__(self, width: int, height: int, rows: list[bytes], bytes_per_pixel: int,
                 shifts: tuple[int, int, int], little_endian: bool):
        self.width, self.height = width, height
        self._rows = rows
        self._bpp = bytes_per_pixel
        self._shifts = shifts
        self._order = "little" if little_endian else "big"

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        row = self._rows[y]
        v = int.from_bytes(row[x * self._bpp:(x + 1) * self._bpp], self._order)
        red, green, blue = ((v >> s) & 0xFF for s in self._shifts)
        return red, green, blue

    def region(self, x0: float, y0: float, x1: float, y1: float) -> list[tuple[int, int, int]]:
        """Every pixel of [x0, x1) x [y0, y1), clipped to the image."""
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(x1)), min(self.height, int(y1))
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


def _shift(mask: int) -> int:
    s = 0
    while mask and not mask & 1:
        mask >>= 1
        s += 1
    return s


def read(path: str) -> Image:
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, depth, width, height, _xoff, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _entries, ncolors, *_rest) = fields
    if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
        raise ValueError(f"{path}: unsupported XWD (format {pixmap_format}, {bits_per_pixel} bpp)")
    start = header_size + ncolors * 12
    rows = [data[start + y * bytes_per_line:start + (y + 1) * bytes_per_line] for y in range(height)]
    shifts = (_shift(red_mask), _shift(green_mask), _shift(blue_mask))
    return Image(width, height, rows, bits_per_pixel // 8, shifts, byte_order == 0)
