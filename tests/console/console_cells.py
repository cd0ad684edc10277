"""What the program meant against what a Linux console holds, cell by cell.

The program's screens (the golden files, huebench-cells) give each cell as a
character and a PC attribute, background 0-15 in the high nibble. The
console gives the font position of each cell's glyph and its attribute byte,
whose bit 7 the framebuffer console shows as a bright background and the VGA
text console as blinking.

Cells are compared as they look: a blank shows only its background and a
full block only its foreground, so a bright swatch drawn as █ in the bright
colour matches a blank on that background.
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Optional

# Code page 437's pictures in the control range, which the console's fonts
# hold at those positions; the rest is Python's cp437.
_LOW = "\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
GLYPH_OF = {ch: i for i, ch in enumerate(_LOW)}
GLYPH_OF.update({bytes([i]).decode("cp437"): i for i in range(0x20, 0x100)})
GLYPH_OF["⌂"] = 0x7F
CHAR_OF = {i: ch for ch, i in GLYPH_OF.items()}
BLANKS = {0x00, 0x20, 0xFF}
FULL_BLOCK = 0xDB


@dataclass
class Intended:
    """A screen as the program means it."""
    rows: int
    cols: int
    glyphs: list[int]
    attrs: list[int]
    cursor: Optional[tuple[int, int]] = None     # where it is shown, or None when hidden
    running: bool = True

    @classmethod
    def parse(cls, text: str) -> "Intended":
        """The golden screens' form: each row, then its attributes in hex;
        huebench-cells' heading line adds whether it runs and the cursor."""
        glyphs: list[int] = []
        attrs: list[int] = []
        rows = cols = 0
        cursor: Optional[tuple[int, int]] = None
        running = True
        lines = text.split("\n")
        if lines and lines[0].startswith("#"):
            head = lines.pop(0)
            running = "; ended with status" not in head
            at = re.search(r"; cursor (\d+),(\d+)$", head)
            if at:
                cursor = (int(at.group(1)), int(at.group(2)))
        for i in range(0, len(lines) - 1, 2):
            row, cells = lines[i][3:], lines[i + 1][3:]
            if not lines[i]:
                break
            glyphs += [GLYPH_OF[ch] for ch in row]
            attrs += [int(cells[j:j + 2], 16) for j in range(0, len(cells), 2)]
            cols = len(row)
            rows += 1
        return cls(rows, cols, glyphs, attrs, cursor, running)


def looks(glyph: int, attr: int, bright_back: bool) -> tuple:
    """How a cell looks: the shape and the colours that show."""
    fore = attr & 0x0F
    back = attr >> 4 if bright_back else (attr >> 4) & 0x07
    blinks = not bright_back and attr & 0x80 != 0
    if glyph in BLANKS:
        return ("solid", back, False)
    if glyph == FULL_BLOCK:
        return ("solid", fore, blinks)
    return (glyph, fore, back, blinks)


@dataclass
class Comparison:
    wrong: list[tuple[int, int]] = field(default_factory=list)        # row, column within the program's screen
    excused: list[tuple[int, int]] = field(default_factory=list)      # wrong, but a bright background under a glyph
    # Each kind of fault (what was meant, what shows) with its cells.
    kinds: dict[tuple[str, str], list[tuple[int, int]]] = field(default_factory=dict)
    notes: list[str] = field(default_factory=list)

    def summary(self, kinds: int = 4) -> str:
        text = f"{len(self.wrong)} cells wrong"
        if self.excused:
            share = "all" if len(self.excused) == len(self.wrong) else f"{len(self.excused)} of them"
            text += f", {share} a bright background under a glyph, which VGA text blinks"
        worst = sorted(self.kinds.items(), key=lambda kv: -len(kv[1]))[:kinds]
        details = [f"{meant} shows as {got} in {len(at)} (first at {at[0][0]},{at[0][1]})" for (meant, got), at in worst]
        return "; ".join([text] + self.notes + details)


def describe(glyph: int, attr: int) -> str:
    return f"{CHAR_OF.get(glyph, '?')!s} {attr:02X}"


def compare(meant: Intended, glyphs: bytes, attrs: bytes, cols: int, top: int, left: int, framebuffer: bool,
            pointer: Optional[tuple[int, int]] = None) -> Comparison:
    """The program's screen against the console's cells, the program's at
    (top, left) on the console. The mouse pointer's cell, whose colours the
    mouse daemon swaps, is left out."""
    out = Comparison()
    for r in range(meant.rows):
        for c in range(meant.cols):
            i = r * meant.cols + c
            j = (top + r) * cols + left + c
            g, a = meant.glyphs[i], meant.attrs[i]
            got_g, got_a = glyphs[j], attrs[j]
            if (top + r, left + c) == pointer or looks(g, a, True) == looks(got_g, got_a, framebuffer):
                continue
            out.wrong.append((r, c))
            if not framebuffer and a >= 0x80 and g not in BLANKS and g != FULL_BLOCK:
                out.excused.append((r, c))
            else:
                out.kinds.setdefault((describe(g, a), describe(got_g, got_a)), []).append((r, c))
    return out


def blank_faults(glyphs: bytes, attrs: bytes, cols: int, text_allowed: bool,
                 pointer: Optional[tuple[int, int]] = None) -> list[str]:
    """What keeps a console from being a plain screen in 07: any other
    attribute, and any glyph (other than plain ASCII a shell prints, where allowed)."""
    odd_attr = [i for i, a in enumerate(attrs) if a != 0x07 and (i // cols, i % cols) != pointer]
    odd_glyph = [i for i, g in enumerate(glyphs)
                 if g not in BLANKS and not (text_allowed and 0x20 < g < 0x7F)]
    faults = []
    if odd_attr:
        i = odd_attr[0]
        faults.append(f"{len(odd_attr)} cells not in 07 (first ({i // cols},{i % cols}): "
                      f"{describe(glyphs[i], attrs[i])})")
    if odd_glyph:
        i = odd_glyph[0]
        faults.append(f"{len(odd_glyph)} cells of the dialog left (first ({i // cols},{i % cols}): "
                      f"{describe(glyphs[i], attrs[i])})")
    return faults
