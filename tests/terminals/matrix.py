#!/usr/bin/env python3
"""Runs huebench in real terminals under Xvfb and checks what they show.

  matrix.py --huebench BIN --layout TOOL CASE...        check; exit 0, 1 on a fault, 77 if skipped
  matrix.py --huebench BIN --layout TOOL --table FILE   run every case, rewrite FILE's table

TOOL is huebench-layout, which says where the dialog's controls stand.

A case is a terminal at the size the checks need (NAME), at its default
80x24 (NAME.80x24) or where it comes at another size at that (NAME.default-size),
or started with LANG unset (NAME.LANG-unset).
"""
from __future__ import annotations

import argparse
import concurrent.futures
import functools
import os
import re
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, Optional, Sequence, TypeVar

sys.dont_write_bytecode = True   # keep the source tree as it is

import harness  # noqa: E402
import screen_checks as sc  # noqa: E402
import terminals  # noqa: E402
import xwd_image  # noqa: E402

TOLERANCE = 14          # for the shade's pixels, which font smoothing mixes
FLAT = 1                # for flat colours: tight enough to tell 168 from 170
STARTUP_TIMEOUT = 30

T = TypeVar("T")


@dataclass
class CaseResult:
    """What one case showed, for the test's verdict and the README's table."""
    case: str          # NAME, NAME.80x24 (or NAME.default-size) or NAME.LANG-unset
    terminal: str
    how: str
    version: str
    term: str = ""                                         # TERM inside the terminal
    report: dict[str, str] = field(default_factory=dict)   # what `huebench --terminal` said
    pixels: str = ""                                       # what the screenshots showed, when all was well
    problems: list[str] = field(default_factory=list)
    alt: Optional[str] = None                              # what went wrong with the Alt keys
    note: Optional[str] = None                             # what is known and not a fault
    skipped: Optional[str] = None                          # why the case could not run here
    keys: str = "Alt+W then Down"                          # the keys that chose the wallpaper and saved
    checked: str = ""                                      # what this case checked beyond the others
    left: list[tuple[int, str]] = field(default_factory=list)   # processes still running after it
    scratch: Optional[str] = None                          # its screenshots, when kept
    seconds: float = 0.0

    def faults(self) -> list[str]:
        return self.problems + ([f"Alt keys: {self.alt}"] if self.alt else [])


def colour_text(rgb: Sequence[float]) -> str:
    return ",".join(str(round(v)) for v in rgb)


def check_shade(grid: sc.Grid, fore: sc.RGB, back: sc.RGB, style: str, problems: list[str], when: str, rows: int,
                reference: Optional[list[float]] = None) -> list[float]:
    """Every desktop cell shows the shade: both colours (pattern) or one mix
    (blend); with a reference, each cell's coverage matches the one before."""
    cells = sc.shade_cells(grid, fore, back, TOLERANCE, rows)
    bad = 0
    coverages = []
    for i, (lit_share, full_share, back_share, cell_mean) in enumerate(cells):
        cover = sc.coverage(cell_mean, fore, back)
        coverages.append(cover)
        if style == "pattern":
            ok = lit_share >= 0.04 and back_share >= 0.3
        else:
            # One mixed colour, up to the half of the DEC set's checkerboard.
            ok = 0.08 <= cover <= 0.6 and full_share < 0.04 and back_share < 0.3
        if reference is not None and abs(cover - reference[i]) > 0.1:
            ok = False
        bad += not ok
    if bad:
        problems.append(f"{when}: {bad} of {len(cells)} desktop cells do not show ░ as {style} of "
                        f"{colour_text(fore)} on {colour_text(back)} (first cell: {cells[0]})")
    return coverages


def contrast(a: sc.RGB, b: sc.RGB) -> float:
    """The contrast ratio of two colours (WCAG 2: 1 none, 21 black on white)."""
    def luminance(rgb: sc.RGB) -> float:
        lin = [(v / 255) / 12.92 if v <= 10 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in rgb]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def legibility(colours: list[sc.RGB]) -> str:
    """How the elements the grey dialog shows in fixed colours stand out, in
    the colours the terminal showed: the access keys (white on the grey),
    the disabled items (dark grey on it) and the swatch nearest to it."""
    grey = colours[sc.LIGHT_GREY]

    def distance(k: int) -> float:
        return sum((x - y) ** 2 for x, y in zip(colours[k], grey)) ** 0.5
    swatch = min((k for k in range(16) if k != sc.LIGHT_GREY), key=distance)
    return (f"access keys {contrast(colours[15], grey):.1f}:1 on the grey, disabled items "
            f"{contrast(colours[8], grey):.1f}:1, swatch {swatch} {distance(swatch):.0f} of 441 from it")


def glyph_mask(grid: sc.Grid, cell: sc.Cell) -> set[tuple[int, int]]:
    """The pixels of a cell that are not the dialog's grey, by their place in it."""
    x0, y0 = round(grid.x0 + cell[1] * grid.cw), round(grid.y0 + cell[0] * grid.ch)
    w, h = int(grid.cw), int(grid.ch)
    return {(x, y) for y in range(h) for x in range(w)
            if not sc.close(grid.image.pixel(x0 + x, y0 + y), grid.dialog_grey, 48)}


def check_letters_after_lines(grid: sc.Grid, layout: sc.Layout, found: list[str]) -> None:
    """A capital right after a line character is drawn as the same letter
    elsewhere: the C of "Command Button", after the list's frame, against
    the C of "ForeColor", after lower-case letters."""
    listbox, frame = layout.control("lstColorElement"), layout.control("fraFC")
    after_line, elsewhere = (listbox.top + 3, listbox.left + 1), (frame.top, frame.left + 5)
    a, b = glyph_mask(grid, after_line), glyph_mask(grid, elsewhere)
    differ = len(a ^ b)
    if not b or differ > max(3, len(b) // 8):
        found.append(f"the C after the list's frame differs from the C of ForeColor in {differ} of "
                     f"{len(a | b)} pixels: something else than the letter is drawn there")


def saved_wallpaper(session: harness.Session) -> tuple[Optional[str], Optional[str]]:
    """The wallpaper entry of the settings file OK saved, or why there is none."""
    names = [n for n in os.listdir(session.scratch) if n.lower() == "huebench.ini"]
    if not names:
        return None, "OK saved no settings file"
    lines = (session.read(names[0]) or "").split()
    if len(lines) < sc.WALLPAPER_LINE:
        return None, f"the settings file OK saved has {len(lines)} lines"
    return lines[sc.WALLPAPER_LINE - 1].strip(), None


def run_case(case_name: str, huebench: str, layout: sc.Layout, keep: bool = False) -> CaseResult:
    case = terminals.case(case_name)
    spec, rows = case.terminal, case.variant.rows
    began = time.monotonic()
    result = CaseResult(case=case.name, terminal=spec.name, how=spec.how, version=terminals.version(spec))
    reason = terminals.missing(spec)
    if reason:
        result.skipped = reason
        return result
    display: Optional[harness.Display] = None
    session: Optional[harness.Session] = None
    try:
        display = harness.Display("1024x768")
        session = harness.Session(display, spec.command(None if rows is None else rows + spec.status_rows),
                                  huebench, spec.env, spec.wrap, locale=case.variant.locale)
        if not session.wait_file("started", STARTUP_TIMEOUT):
            why = session.why_not_started(STARTUP_TIMEOUT)
            if not case.variant.locale and spec.needs_utf8_locale:
                result.skipped = spec.needs_utf8_locale
                result.note = why
            else:
                result.skipped = f"{spec.name} did not start under Xvfb: {why}"
            return result
        size = (session.read("size") or "").split()
        term_rows, term_columns = (int(size[0]), int(size[1])) if len(size) == 2 else (rows or 0, terminals.COLUMNS)
        if rows is None:
            rows = min(term_rows, terminals.CHECK_ROWS)
        origin = (max(0, (term_rows - terminals.CHECK_ROWS) // 2), max(0, (term_columns - terminals.COLUMNS) // 2))
        result.term = (session.read("term") or "").strip()
        report = harness.parse_report(session.read("report"))
        result.report = report
        mode = report.get("colour", "16")
        palette = sc.parse_palette(session.read("palette"))
        colours = [sc.expected_colour(k, mode, palette, spec.palette16) for k in range(16)]
        # The inner script's prompt after exit is a block in the terminal's colour 5.
        prompt_colour = palette.get(5) or (spec.palette16 or terminals.XTERM_16)[5]
        problems = result.problems
        shots = session.scratch
        screen = display   # not None, for the closures below
        # A blank stretch of the interior's top row, and a cell in its middle.
        interior = layout.interior
        middle = (interior.left + interior.right) // 2
        grey_sample = (interior.top, middle - 20, 1, 40)
        rest_at = (interior.top, middle)

        def shot(tag: str) -> xwd_image.Image:
            return screen.screenshot(os.path.join(shots, tag + ".xwd"))

        def settled(tag: str, check: Callable[[sc.Grid, list[str]], T], timeout: float) \
                -> tuple[Optional[sc.Grid], Optional[T], list[str]]:
            """Screenshots until `check` finds nothing wrong or time is up: the
            terminal draws when it gets to it. Returns the grid and problems."""
            state: dict = {}

            def attempt() -> bool:
                found: list[str] = []
                try:
                    state["grid"] = sc.Grid(shot(tag), colours[sc.LIGHT_GREY], TOLERANCE, layout)
                    state["value"] = check(state["grid"], found)
                except AssertionError as e:
                    found.append(str(e))
                state["problems"] = found
                return not found
            harness.wait_for(attempt, timeout, step=0.3)
            return state.get("grid"), state.get("value"), state["problems"]

        def start_up(grid: sc.Grid, found: list[str]) -> list[float]:
            grey = sc.dominant(grid.cell(*grey_sample))
            if not sc.close(grey, colours[sc.LIGHT_GREY], FLAT):
                found.append(f"the dialog's grey is {grey}, expected {colours[sc.LIGHT_GREY]} in {mode} colours")
            sc.check_swatches(grid, sc.FORE_SWATCHES, colours, FLAT, found, "ForeColor")
            return check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLACK], spec.shade, found, "desktop",
                               rows)

        window = layout.window
        if term_rows < window.height or term_columns < window.width:
            return small_terminal_case(result, session, display, colours, term_rows, term_columns, shot)

        grid, before, found = settled("start", start_up, 20)
        problems += [f"start-up in a terminal of {term_columns}x{term_rows}: " + p for p in found]
        if not grid or found or before is None:
            return result
        if spec.letters_after_lines and not case.variant.locale:
            check_letters_after_lines(grid, layout, problems)

        # A few keys choose the desktop in the list, a click makes it blue.
        if spec.needs_focus:
            display.focus_at(*grid.centre(*rest_at))
        else:
            display.move(*grid.centre(*rest_at))
        display.keys("Down", "Down", "Down")
        time.sleep(0.3)
        blue = layout.control(sc.BACK_SWATCHES, sc.BLUE)
        display.click(*grid.centre(blue.top, blue.left))

        def blue_desktop(grid: sc.Grid, found: list[str]) -> None:
            sc.check_swatches(grid, sc.BACK_SWATCHES, colours, FLAT, found, "BackColor")
            check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLUE], spec.shade, found, "desktop", rows,
                        before)

        grid, _, found = settled("blue", blue_desktop, 10)
        problems += ["after choosing blue for the desktop: " + p for p in found]
        if not grid:
            return result

        if spec.close_keys:
            # Alt+W, then Alt+Down opens the wallpaper list, Down and Enter take
            # its next entry; Alt+F4 (Ctrl+F4 at the default size) asks
            # whether to save, and Y saves and ends the program.
            close, close_name = (("ctrl+F4", "Ctrl+F4") if case.variant.suffix in terminals.DEFAULT_SIZE_SUFFIXES
                                 else ("alt+F4", "Alt+F4"))
            keys = f"Alt+W, Alt+Down, Down, Enter, {close_name}, Y"
            display.keys("alt+w", "alt+Down", "Down", "Return")
            time.sleep(0.5)
            display.keys(close)
            time.sleep(0.5)
            display.keys("y")
            ended = f"the program did not end on {close_name} and Y"
        else:
            # Alt+W takes the focus to the wallpaper box, Down chooses its next
            # entry; OK saves it and ends the program.
            keys = "Alt+W then Down"
            display.keys("alt+w", "Down")
            time.sleep(0.5)
            display.click(*grid.centre(*layout.control(sc.OK_BUTTON).centre_cell()))
            ended = "the program did not end on a click on OK"
        if not session.wait_file("finished", 15):
            problems.append(ended)
            return result
        wallpaper, why = saved_wallpaper(session)
        if wallpaper != "1":
            result.alt = (why or f"{keys} left the wallpaper at entry {wallpaper}, not 1 "
                                 "(the settings file's line 19 after the save)")
            if not case.variant.locale and spec.alt_lost_without_locale is not None:
                result.note = f"Alt keys do not arrive: {spec.alt_lost_without_locale}"
                result.alt = None
        after: list[str] = []
        final_grid = grid

        def clean_after_exit() -> bool:
            after[:] = sc.after_exit_faults(shot("after"), final_grid, term_rows or rows, spec.alternate_screen,
                                            prompt_colour, term_columns, origin)
            return not after
        harness.wait_for(clean_after_exit, 5, step=0.5)
        problems += after
        problems += exit_faults(session)

        shade = "two-colour ░" if spec.shade == "pattern" else "blended ░"
        own = f" (its own colour 7; {legibility(colours)})" if mode == "16" else ""
        at = f" at {term_columns}x{term_rows}" if rows != term_rows or term_columns != terminals.COLUMNS else ""
        letters = ""
        if spec.letters_after_lines and not case.variant.locale:
            letters = ", the letters after the lines"
            result.checked = "a capital right after a line character drawn as that letter"
        result.pixels = (f"grey {colour_text(colours[sc.LIGHT_GREY])}{own}, {layout.swatch_count()} swatches, "
                         f"{shade}, blue desktop in all {len(layout.desktop_cells(rows))} cells{at}{letters}, "
                         "restored, prompt on a clean line")
        result.keys = keys
        return result
    except harness.Skip as e:
        result.skipped = str(e) or f"{spec.name} cannot be tried here"
        return result
    finally:
        # The case ends with its display: what it started must end with it.
        if session:
            session.close()
        if display:
            display.close()
        if session:
            result.left = session.end_processes()
            if result.left:
                result.problems.append("processes still running after the case: " +
                                       ", ".join(f"{pid} {cmd[:60]}" for pid, cmd in result.left))
            if keep or result.faults():
                result.scratch = session.scratch
            else:
                session.remove()
        result.seconds = time.monotonic() - began


def exit_faults(session: harness.Session) -> list[str]:
    """What is wrong once the program has ended: its status, the tty's modes."""
    faults = []
    status = (session.read("status") or "").strip()
    if status != "0":
        faults.append(f"exit status {status!r}")
    if session.read("stty.before") != session.read("stty.after"):
        faults.append("the tty modes differ after exit")
    return faults


def small_terminal_case(result: CaseResult, session: harness.Session, display: harness.Display,
                        colours: list[sc.RGB], rows: int, columns: int,
                        shot: Callable[[str], xwd_image.Image]) -> CaseResult:
    """A terminal smaller than the dialog: the part around the focus shows
    (the dialog's grey, not the notice's black), and keys alone do the rest:
    Down three times, Alt+W and Down, Enter for OK."""
    problems = result.problems

    def grey_share(image: xwd_image.Image) -> float:
        pixels = [image.pixel(x, y) for y in range(0, image.height, 3) for x in range(0, image.width, 3)]
        return sum(sc.close(p, colours[sc.LIGHT_GREY], FLAT) for p in pixels) / len(pixels)
    shown = harness.wait_for(lambda: grey_share(shot("start")) > 0.1, 20, step=0.3)
    share = grey_share(shot("start"))
    if not shown:
        problems.append(f"at {columns}x{rows} the dialog's grey covers {share:.0%} of the screen: "
                        "not the part of the dialog around the focus")
        return result
    display.move(100, 100)
    display.keys("Down", "Down", "Down", "alt+w", "Down")
    time.sleep(0.5)
    display.keys("Return")
    if not session.wait_file("finished", 15):
        problems.append("the program did not end on Enter")
        return result
    wallpaper, why = saved_wallpaper(session)
    if wallpaper != "1":
        result.alt = why or f"Alt+W then Down left the wallpaper at entry {wallpaper}, not 1"
    problems += exit_faults(session)
    if not harness.wait_for(lambda: grey_share(shot("after")) < 0.01, 5, step=0.5):
        problems.append("the dialog's grey is still on the screen after exit")
    result.pixels = (f"at its {columns}x{rows} the part of the dialog around the focus (grey in {share:.0%} of "
                     "the screen), no notice; Enter saved, gone after exit")
    result.keys = "Down, Alt+W, Down, Enter"
    return result


def describe(result: CaseResult) -> str:
    if result.skipped:
        return f"{result.case}: skipped: {result.skipped}" + (f" ({result.note})" if result.note else "")
    took = f" [{result.seconds:.0f} s]"
    r = result.report
    head = (f"{result.case} ({result.version}, TERM={result.term}): colour {r.get('colour')}, "
            f"repeat-ascii {r.get('repeat-ascii')}, sync-output {r.get('sync-output')}")
    if result.faults():
        return head + took + "\n  " + "\n  ".join(result.faults()) + f"\n  screenshots in {result.scratch}"
    alt = result.note or f"{result.keys} chose the next wallpaper"
    return head + took + ": " + result.pixels + ", " + alt


# The console test (tests/console/) writes the Linux console's row; it stays
# as that test left it.
CONSOLE_ROW = harness.CONSOLE_ROW


def verdict(result: Optional[CaseResult]) -> str:
    """One cell of the table for a whole case."""
    if result is None:
        return "not tried"
    if result.skipped:
        return f"skipped: {result.skipped}"
    if result.faults():
        return "FAILED: " + "; ".join(result.faults())
    size = f" ({result.pixels})" if result.case.endswith(".default-size") else ""
    checked = f" ({result.checked})" if result.checked else ""
    if result.case.endswith(".80x24") and result.keys != CaseResult.keys:
        checked += f" ({result.keys})"
    return "yes" + size + checked + (f"; {result.note}" if result.note else "")


def table_row(main: CaseResult, at_default: Optional[CaseResult], lang_unset: Optional[CaseResult]) -> str:
    name = main.terminal + (f" ({main.how})" if main.how else "")
    non_utf8 = verdict(lang_unset)
    if main.skipped:
        return f"| {name} | {main.version} | | | skipped: {main.skipped} | | {verdict(at_default)} | {non_utf8} |"
    reported = harness.reported(main.report)
    shown = main.pixels if not main.problems else "FAILED: " + "; ".join(main.problems)
    keys = f" ({main.keys})" if main.keys != CaseResult.keys else ""
    alt = "yes" + keys if not main.alt else "no: " + main.alt
    return (f"| {name} | {main.version} | {main.term} | {reported} | {shown} | {alt} | "
            f"{verdict(at_default)} | {non_utf8} |")


def write_table(path: str, results: list[CaseResult]) -> None:
    by_case = {r.case: r for r in results}
    lines = ["<!-- terminals table: written by `make terminals` -->",
             "| terminal | version | TERM | `--terminal` reported | what the pixels showed | Alt keys | default size "
             "| non-UTF-8 |",
             "|---|---|---|---|---|---|---|---|"]
    for name in terminals.TERMINALS:
        if name in by_case:
            at_default = next((by_case[f"{name}.{suffix}"] for suffix in terminals.DEFAULT_SIZE_SUFFIXES
                               if f"{name}.{suffix}" in by_case), None)
            lines.append(table_row(by_case[name], at_default, by_case.get(name + ".LANG-unset")))
    with open(path) as f:
        text = f.read()
    lines += [line for line in text.split("\n") if line.startswith(CONSOLE_ROW)][:1] or \
        [f"{CONSOLE_ROW} | | linux | | not tried yet (`make terminals` runs the console test) | | | |"]
    lines.append("<!-- end of terminals table -->")
    block = "\n".join(lines)
    pattern = re.compile(r"<!-- terminals table:.*?<!-- end of terminals table -->", re.S)
    if not pattern.search(text):
        sys.exit(f"{path} has no terminals table to replace")
    with open(path, "w") as f:
        f.write(pattern.sub(lambda _m: block, text))


def run_side_by_side(run: Callable[[str], CaseResult], cases: list[str], jobs: int) -> list[CaseResult]:
    # Processes, not threads: reading the screenshots is Python's own work.
    # Their pool needs shared-memory files, which a chroot or a container
    # may not offer (/dev/shm missing or not writable).
    try:
        pool = concurrent.futures.ProcessPoolExecutor(max_workers=jobs)
    except OSError as e:
        why = (f"cannot make the shared-memory files (/dev/shm) that running cases side by side needs: "
               f"{e.strerror or e}; one case at a time runs without them")
        return [CaseResult(case=c, terminal=terminals.case(c).terminal.name, how="", version="", skipped=why)
                for c in cases]
    with pool:
        return list(pool.map(run, cases))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--huebench", required=True)
    parser.add_argument("--layout", required=True, help="huebench-layout, which says where the dialog stands")
    parser.add_argument("--table")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots")
    parser.add_argument("--jobs", type=int, default=8, help="cases at once, each on its own Xvfb")
    parser.add_argument("cases", nargs="*", help="NAME, NAME.80x24, NAME.default-size or NAME.LANG-unset; all without")
    args = parser.parse_args()
    cases: list[str] = args.cases or [c.name for c in terminals.cases()]
    for case in cases:
        try:
            terminals.case(case)
        except KeyError as e:
            parser.error(str(e))
    huebench = os.path.abspath(args.huebench)
    layout = sc.Layout.read(os.path.abspath(args.layout))
    run = functools.partial(run_case, huebench=huebench, layout=layout, keep=args.keep)
    if len(cases) == 1:
        results = [run(cases[0])]
    else:
        results = run_side_by_side(run, cases, args.jobs)
    for r in results:
        print(describe(r))
    return harness.exit_status(results, args.table, write_table)


if __name__ == "__main__":
    sys.exit(main())
