"""What the dialog should look like in pixels, given the colour mode the
program reports and the colours the terminal itself answers, and where it
stands, as huebench-layout says."""
from __future__ import annotations

import json
import subprocess
from collections import Counter
from dataclasses import dataclass
from typing import Sequence

import xwd_image

RGB = tuple[int, int, int]
Colour = tuple[float, float, float]   # a mean of pixels
Cell = tuple[int, int]                # row, column

# The sixteen colours of the text screen, and the order ANSI numbers them in.
CGA: list[RGB] = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
                  (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
                  (255, 85, 255), (255, 255, 85), (255, 255, 255)]
CGA_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
LIGHT_GREY, BLACK, BLUE = 7, 0, 1
WALLPAPER_LINE = 19                               # of the settings file, the wallpaper's entry
# The controls of the dialog the checks look at or click, by the design's names.
FORE_SWATCHES, BACK_SWATCHES, OK_BUTTON = "picFColor", "picBColor", "cmdOK"


@dataclass(frozen=True)
class Rect:
    top: int
    left: int
    height: int
    width: int

    @property
    def bottom(self) -> int:   # one past
        return self.top + self.height

    @property
    def right(self) -> int:    # one past
        return self.left + self.width

    def contains(self, row: int, col: int) -> bool:
        return self.top <= row < self.bottom and self.left <= col < self.right

    def centre_cell(self) -> Cell:
        return self.top + self.height // 2, self.left + self.width // 2


@dataclass(frozen=True)
class Layout:
    """The dialog on the text screen as it starts: the window with its
    shadow, its interior (blank grey along the top row and the left
    column) and each control's rectangle by name and array index."""
    columns: int
    window: Rect
    interior: Rect
    controls: dict[tuple[str, int], Rect]

    @staticmethod
    def read(tool: str) -> Layout:
        """What `huebench-layout` prints."""
        data = json.loads(subprocess.run([tool], capture_output=True, text=True, check=True, timeout=60).stdout)
        return Layout(columns=data["columns"], window=Rect(**data["window"]), interior=Rect(**data["interior"]),
                      controls={(c["name"], c["index"]): Rect(**c["rect"]) for c in data["controls"]})

    def control(self, name: str, index: int = -1) -> Rect:
        return self.controls[(name, index)]

    def swatch_count(self) -> int:
        return sum(name in (FORE_SWATCHES, BACK_SWATCHES) for name, _ in self.controls)

    def desktop_cells(self, rows: int = 25) -> list[Cell]:
        """Cells of the desktop that neither the dialog nor its shadow covers, in
        the first `rows` rows: those a terminal of that height shows."""
        return [(r, c) for r in range(rows) for c in range(self.columns) if not self.window.contains(r, c)]


# The standard 256-colour table above the sixteen.
def _xterm256(index: int) -> RGB:
    if index >= 232:
        v = 8 + 10 * (index - 232)
        return v, v, v
    levels = (0, 95, 135, 175, 215, 255)
    i = index - 16
    return levels[i // 36], levels[i // 6 % 6], levels[i % 6]


def nearest256(rgb: RGB) -> int:
    def dist(c: RGB) -> int:
        return sum((a - b) ** 2 for a, b in zip(c, rgb))
    # Ties go to the cube, the way the program breaks them.
    return min(range(16, 256), key=lambda i: (dist(_xterm256(i)), i >= 232, i))


def expected_colour(k: int, mode: str, palette: dict[int, RGB], default16: Sequence[RGB] | None) -> RGB:
    """The pixel colour of text-screen colour k on this terminal."""
    if mode == "truecolor":
        return CGA[k]
    if mode == "256":
        index = nearest256(CGA[k])
        return palette.get(index, _xterm256(index))
    index = CGA_TO_ANSI[k & 7] + (k & 8)
    if index in palette:
        return palette[index]
    if default16 is None:
        raise AssertionError(f"the terminal did not say what its colour {index} is")
    return default16[index]


def parse_palette(text: str | None) -> dict[int, RGB]:
    palette: dict[int, RGB] = {}
    for line in (text or "").splitlines():
        parts = line.split()
        if len(parts) == 4:
            palette[int(parts[0])] = (int(parts[1]), int(parts[2]), int(parts[3]))
    return palette


def close(a: Sequence[float], b: Sequence[float], tolerance: float) -> bool:
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def mean(pixels: Sequence[RGB]) -> Colour:
    n = len(pixels)
    return sum(p[0] for p in pixels) / n, sum(p[1] for p in pixels) / n, sum(p[2] for p in pixels) / n


class Grid:
    """Where the cells are in a screenshot, found from the dialog's grey:
    the longest grey run is the interior's top row, and the grey down its
    left column is the interior's height."""

    def __init__(self, image: xwd_image.Image, grey: RGB, tolerance: float, layout: Layout):
        self.image = image
        self.dialog_grey, self.tolerance, self.layout = grey, tolerance, layout
        runs = []  # per row of pixels, its longest grey run: length, x, y
        for y in range(0, image.height, 2):
            run, start, best = 0, 0, (0, 0, y)
            for x in range(image.width):
                if close(image.pixel(x, y), grey, tolerance):
                    if run == 0:
                        start = x
                    run += 1
                    if run > best[0]:
                        best = (run, start, y)
                else:
                    run = 0
            runs.append(best)
        # The longest run that has the interior's height below it: a
        # terminal's own grey lines (a tool bar's edge) are one pixel high.
        interior = layout.interior
        runs.sort(reverse=True)
        found = None
        for run, left, y in runs[:64]:
            cw = run / interior.width
            if cw < 4:
                break
            x = int(left + cw * 0.3)
            top = bottom = y
            while top > 0 and close(image.pixel(x, top - 1), grey, tolerance):
                top -= 1
            while bottom + 1 < image.height and close(image.pixel(x, bottom + 1), grey, tolerance):
                bottom += 1
            ch = (bottom + 1 - top) / interior.height
            found = found or (cw, ch, left, top)
            if cw < ch < 4 * cw:
                found = (cw, ch, left, top)
                break
        if found is None:
            raise AssertionError(f"no dialog grey {grey} (±{tolerance}) on the screen; "
                                 f"most common colours: {common_colours(image)}")
        self.cw, self.ch, left, top = found
        self.x0 = left - interior.left * self.cw
        self.y0 = top - interior.top * self.ch
        if not (self.ch > self.cw and self.ch < 4 * self.cw and self.x0 > -self.cw and self.y0 > -self.ch):
            raise AssertionError(f"the dialog's grey does not make an 80x25 grid "
                                 f"(cell {self.cw:.1f}x{self.ch:.1f} at {self.x0:.0f},{self.y0:.0f})")

    def centre(self, row: int, col: int) -> tuple[float, float]:
        return self.x0 + (col + 0.5) * self.cw, self.y0 + (row + 0.5) * self.ch

    def cell(self, row: int, col: int, rows: int = 1, cols: int = 1, inset: int = 1,
             image: xwd_image.Image | None = None) -> list[RGB]:
        """The pixels of cells, in this grid's image or another of the same window."""
        x0 = self.x0 + col * self.cw + inset
        y0 = self.y0 + row * self.ch + inset
        return (image or self.image).region(round(x0), round(y0), round(x0 + cols * self.cw - 2 * inset),
                                 round(y0 + rows * self.ch - 2 * inset))

    def rect(self, r: Rect) -> list[RGB]:
        return self.cell(r.top, r.left, r.height, r.width)


def common_colours(image: xwd_image.Image, n: int = 5) -> list[RGB]:
    counts = Counter(image.pixel(x, y) for y in range(0, image.height, 7) for x in range(0, image.width, 7))
    return [c for c, _ in counts.most_common(n)]


def dominant(pixels: Sequence[RGB]) -> RGB:
    return Counter(pixels).most_common(1)[0][0]


def check_swatches(grid: Grid, swatches: str, colours: Sequence[RGB], tolerance: float, problems: list[str],
                   name: str) -> None:
    for k in range(16):
        got = dominant(grid.rect(grid.layout.control(swatches, k)))
        if not close(got, colours[k], tolerance):
            problems.append(f"{name} swatch {k} shows {got}, expected {colours[k]}")


ShadeCell = tuple[float, float, float, Colour]


def shade_cells(grid: Grid, fore: RGB, back: RGB, tolerance: float, rows: int = 25) -> list[ShadeCell]:
    """Per desktop cell: the share of its pixels lit at least halfway from the
    back towards the fore colour of the shade, the share lit nearly fully,
    the share in the back colour, and the cell's mean colour."""
    out = []
    for r, c in grid.layout.desktop_cells(rows):
        pixels = grid.cell(r, c, inset=0)
        n = len(pixels)
        covers = [coverage(p, fore, back) for p in pixels]
        out.append((sum(v >= 0.5 for v in covers) / n, sum(v >= 0.85 for v in covers) / n,
                    sum(close(p, back, tolerance) for p in pixels) / n, mean(pixels)))
    return out


def coverage(colour: Sequence[float], fore: RGB, back: RGB) -> float:
    """Where a colour lies from back (0) to fore (1): for a cell's mean, how
    much of the cell the fore colour covers."""
    num = sum((m - b) * (f - b) for m, f, b in zip(colour, fore, back))
    den = sum((f - b) ** 2 for f, b in zip(fore, back))
    return num / den if den else 0


def is_red(rgb: RGB) -> bool:
    return rgb[0] > rgb[1] + 60 and rgb[0] > rgb[2] + 60


def after_exit_faults(image: xwd_image.Image, grid: Grid, rows: int, alternate_screen: bool,
                      prompt_colour: RGB, columns: int = 80, origin: Cell = (0, 0)) -> list[str]:
    """What is wrong with the terminal's screen once the program has ended
    and the inner script has drawn its prompt (a block in the terminal's
    colour 5) after it:
    the shell's screen must be back where the terminal keeps one (the red
    line on top), the prompt must start a line, and every other cell of the
    terminal's rows must be blank."""
    faults = []
    try:
        Grid(image, grid.dialog_grey, grid.tolerance, grid.layout)
        faults.append("the dialog is still on the screen after exit")
    except AssertionError:
        pass
    # The terminal's cells, in the grid's own (the text screen's, which a
    # larger terminal shows centred at `origin`).
    top, left = -origin[0], -origin[1]
    cells = {(r, c): grid.cell(r, c, inset=1, image=image)
             for r in range(top, top + rows) for c in range(left, left + columns)}
    blank = dominant([p for pixels in cells.values() for p in pixels[::7]])
    red_top = all(is_red(dominant(cells[(top, c)])) for c in range(left + 2, left + 30))
    if alternate_screen and not red_top:
        faults.append(f"the shell's screen is not back after exit (top row shows {dominant(cells[(top, left + 10)])})")

    def is_prompt(pixels: list[RGB]) -> bool:
        return close(dominant(pixels), prompt_colour, 24)
    prompt = next((r for r in range(top, top + rows) if is_prompt(cells[(r, left)])), None)
    if prompt is None:
        # A terminal that says other colours than it draws (Konsole answers
        # xterm's, draws its own scheme's), or says none: the block is two
        # cells of one colour at the start of a row (the cursor after them).
        def block_at(r: int) -> bool:
            first, second = (dominant(cells[(r, c)]) for c in (left, left + 1))
            return not close(first, blank, 48) and not is_red(first) and close(first, second, 8)
        prompt = next((r for r in range(top, top + rows) if block_at(r)), None)
    if prompt is None:
        starts = [(r, c) for (r, c), pixels in cells.items() if is_prompt(pixels)]
        faults.append(f"the prompt after exit starts on no line of its own (its block is at {starts[:2] or 'no cell'})")
    skip = {(prompt, left), (prompt, left + 1), (prompt, left + 2)} | \
        ({(top, c) for c in range(left, left + columns)} if red_top else set())
    dirty = []
    for (r, c), pixels in sorted(cells.items()):
        if (r, c) in skip or not pixels:
            continue
        off = sum(not close(p, blank, 48) for p in pixels) / len(pixels)
        if off > 0.03:
            dirty.append((r, c))
    if dirty:
        faults.append(f"{len(dirty)} cells are not blank after exit, first {dirty[:4]} (blank is {blank})")
    return faults
