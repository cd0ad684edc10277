#!/usr/bin/env python3
"""Runs huebench in real terminals under Xvfb and checks what they show.

  matrix.py --huebench BIN CASE...        check; exit 0, 1 on a fault, 77 if skipped
  matrix.py --huebench BIN --table FILE   run every case, rewrite FILE's table

A case is a terminal at the size the checks need (NAME), at its default
80x24 (NAME.80x24), or started with LANG unset (NAME.LANG-unset).
"""
import argparse
import concurrent.futures
import functools
import os
import re
import sys
import time

sys.dont_write_bytecode = True   # keep the source tree as it is

import harness  # noqa: E402
import screen_checks as sc  # noqa: E402
import terminals  # noqa: E402

TOLERANCE = 14          # for the shade's pixels, which font smoothing mixes
FLAT = 1                # for flat colours: tight enough to tell 168 from 170
STARTUP_TIMEOUT = 30


def colour_text(rgb):
    return ",".join(str(round(v)) for v in rgb)


def check_shade(grid, fore, back, style, problems, when, rows, reference=None):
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


def saved_wallpaper(session):
    """The wallpaper entry of the settings file OK saved, or why there is none."""
    names = [n for n in os.listdir(session.scratch) if n.lower() == "huebench.ini"]
    if not names:
        return None, "OK saved no settings file"
    lines = (session.read(names[0]) or "").split()
    if len(lines) < sc.WALLPAPER_LINE:
        return None, f"the settings file OK saved has {len(lines)} lines"
    return lines[sc.WALLPAPER_LINE - 1].strip(), None


def run_case(case, huebench, keep=False):
    name, variant = terminals.split_case(case)
    spec = terminals.TERMINALS[name]
    setup = terminals.VARIANTS[variant]
    rows = setup["rows"]
    began = time.monotonic()
    result = dict(case=case, name=name, variant=variant, how=spec.get("how", ""), version=terminals.version(name),
                  term="", report={}, pixels="", problems=[], alt=None, note=None, skipped=None, left=[])
    reason = terminals.missing(name)
    if reason:
        result["skipped"] = reason
        return result
    display = session = None
    try:
        display = harness.Display("1024x768")
        session = harness.Session(display, spec["command"](rows + spec.get("status_rows", 0)), huebench,
                                  spec.get("env"), spec.get("wrap"), locale=setup["locale"])
        if not session.wait_file("started", STARTUP_TIMEOUT):
            result["skipped"] = f"{name} did not start under Xvfb: {session.why_not_started(STARTUP_TIMEOUT)}"
            return result
        result["term"] = (session.read("term") or "").strip()
        report = harness.parse_report(session.read("report"))
        result["report"] = report
        mode = report.get("colour", "16")
        palette = sc.parse_palette(session.read("palette"))
        colours = [sc.expected_colour(k, mode, palette, spec.get("palette16")) for k in range(16)]
        # The inner script's prompt after exit is a block in the terminal's colour 5.
        prompt_colour = palette.get(5) or (spec.get("palette16") or terminals.XTERM_16)[5]
        problems = result["problems"]
        shots = session.scratch

        def shot(tag):
            return display.screenshot(os.path.join(shots, tag + ".xwd"))

        def settled(tag, check, timeout):
            """Screenshots until `check` finds nothing wrong or time is up: the
            terminal draws when it gets to it. Returns the grid and problems."""
            state = {}

            def attempt():
                found = []
                try:
                    state["grid"] = sc.Grid(shot(tag), colours[sc.LIGHT_GREY], TOLERANCE)
                    state["value"] = check(state["grid"], found)
                except AssertionError as e:
                    found.append(str(e))
                state["problems"] = found
                return not found
            harness.wait_for(attempt, timeout, step=0.3)
            return state.get("grid"), state.get("value"), state["problems"]

        def start_up(grid, found):
            grey = sc.dominant(grid.cell(sc.INTERIOR_ROW, 20, 1, 40))
            if not sc.close(grey, colours[sc.LIGHT_GREY], FLAT):
                found.append(f"the dialog's grey is {grey}, expected {colours[sc.LIGHT_GREY]} in {mode} colours")
            sc.check_swatches(grid, sc.FORE_SWATCH_ROW, colours, FLAT, found, "ForeColor")
            return check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLACK], spec["shade"], found, "desktop",
                               rows)

        grid, before, found = settled("start", start_up, 20)
        problems += [f"start-up in a terminal of 80x{rows}: " + p for p in found]
        if not grid or found:
            return result

        # A few keys choose the desktop in the list, a click makes it blue.
        if spec.get("needs_focus"):
            display.focus_at(*grid.centre(sc.INTERIOR_ROW, 40))
        else:
            display.move(*grid.centre(sc.INTERIOR_ROW, 40))
        display.keys("Down", "Down", "Down")
        time.sleep(0.3)
        display.click(*grid.centre(*sc.swatch_cell(sc.BLUE, sc.BACK_SWATCH_ROW)))

        def blue_desktop(grid, found):
            sc.check_swatches(grid, sc.BACK_SWATCH_ROW, colours, FLAT, found, "BackColor")
            check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLUE], spec["shade"], found, "desktop", rows,
                        before)

        grid, _, found = settled("blue", blue_desktop, 10)
        problems += ["after choosing blue for the desktop: " + p for p in found]
        if not grid:
            return result

        # Alt+W takes the focus to the wallpaper box, Down chooses its next
        # entry; OK saves it and ends the program.
        display.keys("alt+w", "Down")
        time.sleep(0.5)
        display.click(*grid.centre(*sc.OK_CELL))
        if not session.wait_file("finished", 15):
            problems.append("the program did not end on a click on OK")
            return result
        wallpaper, why = saved_wallpaper(session)
        if wallpaper != "1":
            result["alt"] = (why or f"Alt+W then Down left the wallpaper at entry {wallpaper}, not 1 "
                                    "(the settings file's line 19 after OK)")
            if not setup["locale"] and "alt_lost_without_locale" in spec:
                result["note"] = f"Alt keys do not arrive: {spec['alt_lost_without_locale']}"
                result["alt"] = None
        after = []

        def clean_after_exit():
            after[:] = sc.after_exit_faults(shot("after"), grid, rows, spec.get("alternate_screen", True),
                                            prompt_colour)
            return not after
        harness.wait_for(clean_after_exit, 5, step=0.5)
        problems += after
        if (session.read("status") or "").strip() != "0":
            problems.append(f"exit status {(session.read('status') or '').strip()!r}")
        if session.read("stty.before") != session.read("stty.after"):
            problems.append("the tty modes differ after exit")

        shade = "two-colour ░" if spec["shade"] == "pattern" else "blended ░"
        own = " (its own colour 7)" if mode == "16" else ""
        result["pixels"] = (f"grey {colour_text(colours[sc.LIGHT_GREY])}{own}, 32 swatches, {shade}, "
                            f"blue desktop in all {len(sc.desktop_cells(rows))} cells, restored, "
                            "prompt on a clean line")
        return result
    except harness.Skip as e:
        result["skipped"] = str(e) or f"{name} cannot be tried here"
        return result
    finally:
        # The case ends with its display: what it started must end with it.
        if session:
            session.close()
        if display:
            display.close()
        if session:
            result["left"] = session.end_processes()
            if result["left"]:
                result["problems"].append("processes still running after the case: " +
                                          ", ".join(f"{pid} {cmd[:60]}" for pid, cmd in result["left"]))
            if keep or faults(result):
                result["scratch"] = session.scratch
            else:
                session.remove()
        result["seconds"] = time.monotonic() - began


def faults(result):
    return result["problems"] + ([f"Alt keys: {result['alt']}"] if result["alt"] else [])


def describe(result):
    if result["skipped"]:
        return f"{result['case']}: skipped: {result['skipped']}"
    took = f" [{result.get('seconds', 0):.0f} s]"
    r = result["report"]
    head = (f"{result['case']} ({result['version']}, TERM={result['term']}): colour {r.get('colour')}, "
            f"repeat-ascii {r.get('repeat-ascii')}, sync-output {r.get('sync-output')}")
    if faults(result):
        return head + took + "\n  " + "\n  ".join(faults(result)) + f"\n  screenshots in {result.get('scratch')}"
    alt = result["note"] or "Alt+W then Down chose the next wallpaper"
    return head + took + ": " + result["pixels"] + ", " + alt


# Rows for what the matrix cannot run here, written by hand from what was tried.
MANUAL_ROWS = [
    ("Linux console", "", "linux", "", "not tried here (no virtual console on this machine)", "", "", ""),
]


def verdict(result):
    """One cell of the table for a whole case."""
    if result is None:
        return "not tried"
    if result["skipped"]:
        return f"skipped: {result['skipped']}"
    if faults(result):
        return "FAILED: " + "; ".join(faults(result))
    return "yes" + (f"; {result['note']}" if result["note"] else "")


def table_row(main, at_80x24, lang_unset):
    name = main["name"] + (f" ({main['how']})" if main["how"] else "")
    non_utf8 = verdict(lang_unset)
    if main["skipped"]:
        return f"| {name} | {main['version']} | | | skipped: {main['skipped']} | | {verdict(at_80x24)} | {non_utf8} |"
    r = main["report"]
    reported = (f"colour {r.get('colour', '?')}, REP {r.get('repeat-ascii', '?')}/{r.get('repeat-any', '?')}, "
                f"sync {r.get('sync-output', '?')}, bce {r.get('bce', '?')}")
    shown = main["pixels"] if not main["problems"] else "FAILED: " + "; ".join(main["problems"])
    alt = "yes" if not main["alt"] else "no: " + main["alt"]
    return (f"| {name} | {main['version']} | {main['term']} | {reported} | {shown} | {alt} | "
            f"{verdict(at_80x24)} | {non_utf8} |")


def write_table(path, results):
    by_case = {r["case"]: r for r in results}
    lines = ["<!-- terminals table: written by `make terminals` -->",
             "| terminal | version | TERM | `--terminal` reported | what the pixels showed | Alt keys | 80×24 "
             "| non-UTF-8 |",
             "|---|---|---|---|---|---|---|---|"]
    for name in terminals.TERMINALS:
        if name in by_case:
            lines.append(table_row(by_case[name], by_case.get(name + ".80x24"), by_case.get(name + ".LANG-unset")))
    lines += ["| " + " | ".join(row) + " |" for row in MANUAL_ROWS]
    lines.append("<!-- end of terminals table -->")
    with open(path) as f:
        text = f.read()
    block = "\n".join(lines)
    pattern = re.compile(r"<!-- terminals table:.*?<!-- end of terminals table -->", re.S)
    if not pattern.search(text):
        sys.exit(f"{path} has no terminals table to replace")
    with open(path, "w") as f:
        f.write(pattern.sub(lambda _m: block, text))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--huebench", required=True)
    parser.add_argument("--table")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots")
    parser.add_argument("--jobs", type=int, default=8, help="cases at once, each on its own Xvfb")
    parser.add_argument("cases", nargs="*", help="NAME, NAME.80x24 or NAME.LANG-unset; all without")
    args = parser.parse_args()
    cases = args.cases or terminals.cases()
    for case in cases:
        try:
            terminals.split_case(case)
        except KeyError as e:
            parser.error(str(e))
    huebench = os.path.abspath(args.huebench)
    # Processes, not threads: reading the screenshots is Python's own work.
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(functools.partial(run_case, huebench=huebench, keep=args.keep), cases))
    for r in results:
        print(describe(r))
    if args.table:
        write_table(args.table, results)
    if any(faults(r) for r in results):
        return 1
    if all(r["skipped"] for r in results):
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
