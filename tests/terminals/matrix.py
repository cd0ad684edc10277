#!/usr/bin/env python3
"""Runs huebench in real terminals under Xvfb and checks what they show.

  matrix.py --huebench BIN NAME...        check; exit 0, 1 on a fault, 77 if skipped
  matrix.py --huebench BIN --table FILE   run every terminal, rewrite FILE's table
"""
import argparse
import concurrent.futures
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


def check_shade(grid, fore, back, style, problems, when, reference=None):
    """Every desktop cell shows the shade: both colours (pattern) or one mix
    (blend); with a reference, each cell's coverage matches the one before."""
    cells = sc.shade_cells(grid, fore, back, TOLERANCE)
    bad = 0
    coverages = []
    for i, (lit_share, back_share, cell_mean) in enumerate(cells):
        cover = sc.coverage(cell_mean, fore, back)
        coverages.append(cover)
        if style == "pattern":
            ok = lit_share >= 0.04 and back_share >= 0.3
        else:
            ok = 0.08 <= cover <= 0.6 and lit_share < 0.04 and back_share < 0.3
        if reference is not None and abs(cover - reference[i]) > 0.1:
            ok = False
        bad += not ok
    if bad:
        problems.append(f"{when}: {bad} of {len(cells)} desktop cells do not show ░ as {style} of "
                        f"{colour_text(fore)} on {colour_text(back)} (first cell: {cells[0]})")
    return coverages


def run_case(name, huebench, keep=False):
    spec = terminals.TERMINALS[name]
    result = dict(name=name, how=spec.get("how", ""), version=terminals.version(name), term="", report={},
                  pixels="", problems=[], skipped=None)
    reason = terminals.missing(name)
    if reason:
        result["skipped"] = reason
        return result
    display = session = None
    try:
        display = harness.Display("1024x768")
        session = harness.Session(display, spec["command"], huebench, spec.get("env"), spec.get("wrap"))
        if not session.wait_file("started", STARTUP_TIMEOUT):
            result["skipped"] = f"{name} did not start under Xvfb: {session.output().strip()[-300:]!r}"
            return result
        result["term"] = (session.read("term") or "").strip()
        report = harness.parse_report(session.read("report"))
        result["report"] = report
        mode = report.get("colour", "16")
        palette = sc.parse_palette(session.read("palette"))
        colours = [sc.expected_colour(k, mode, palette, spec.get("palette16")) for k in range(16)]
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
            return check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLACK], spec["shade"], found, "start-up")

        grid, before, found = settled("start", start_up, 20)
        problems += ["start-up: " + p for p in found]
        if not grid or found:
            return result

        # A few keys choose the desktop in the list, a click makes it blue.
        display.move(*grid.centre(sc.INTERIOR_ROW, 40))
        display.keys("Down", "Down", "Down")
        time.sleep(0.3)
        display.click(*grid.centre(*sc.swatch_cell(sc.BLUE, sc.BACK_SWATCH_ROW)))

        def blue_desktop(grid, found):
            sc.check_swatches(grid, sc.BACK_SWATCH_ROW, colours, FLAT, found, "BackColor")
            check_shade(grid, colours[sc.LIGHT_GREY], colours[sc.BLUE], spec["shade"], found, "desktop", before)

        grid, _, found = settled("blue", blue_desktop, 10)
        problems += ["after choosing blue for the desktop: " + p for p in found]
        if not grid:
            return result

        # Cancel ends the program; the shell's screen and tty modes come back.
        display.click(*grid.centre(*sc.CANCEL_CELL))
        if not session.wait_file("finished", 15):
            problems.append("the program did not end on a click on Cancel")
            return result
        time.sleep(0.3)
        after = shot("after")
        try:
            sc.Grid(after, colours[sc.LIGHT_GREY], TOLERANCE)
            problems.append("the dialog is still on the screen after exit")
        except AssertionError:
            pass
        marker = sc.dominant(after.region(grid.x0 + 2 * grid.cw, grid.y0 + 2, grid.x0 + 30 * grid.cw,
                                          grid.y0 + grid.ch - 2))
        if not (marker[0] > marker[1] + 60 and marker[0] > marker[2] + 60):
            problems.append(f"the shell's screen is not back after exit (top row shows {marker})")
        if (session.read("status") or "").strip() != "0":
            problems.append(f"exit status {session.read('status')!r}")
        if session.read("stty.before") != session.read("stty.after"):
            problems.append("the tty modes differ after exit")

        shade = "two-colour ░" if spec["shade"] == "pattern" else "blended ░"
        own = " (its own colour 7)" if mode == "16" else ""
        result["pixels"] = (f"grey {colour_text(colours[sc.LIGHT_GREY])}{own}, 32 swatches, {shade}, "
                            f"blue desktop in all {len(sc.desktop_cells())} cells, restored")
        return result
    except harness.Skip as e:
        result["skipped"] = str(e)
        return result
    finally:
        if session:
            keep_it = keep or bool(result["problems"])
            session.close(keep=keep_it)
            if keep_it:
                result["scratch"] = session.scratch
        if display:
            display.close()


def describe(result):
    if result["skipped"]:
        return f"{result['name']}: skipped: {result['skipped']}"
    r = result["report"]
    head = (f"{result['name']} ({result['version']}, TERM={result['term']}): colour {r.get('colour')}, "
            f"repeat-ascii {r.get('repeat-ascii')}, sync-output {r.get('sync-output')}")
    if result["problems"]:
        return head + "\n  " + "\n  ".join(result["problems"]) + f"\n  screenshots in {result.get('scratch')}"
    return head + ": " + result["pixels"]


# Rows for what the matrix cannot run here, written by hand from what was tried.
MANUAL_ROWS = [
    ("Linux console", "", "linux", "", "not tried here (no virtual console on this machine)"),
]


def table_row(result):
    if result["skipped"]:
        return f"| {result['name']} | {result['version']} | | | skipped: {result['skipped']} |"
    r = result["report"]
    reported = (f"colour {r.get('colour', '?')}, REP {r.get('repeat-ascii', '?')}/{r.get('repeat-any', '?')}, "
                f"sync {r.get('sync-output', '?')}, bce {r.get('bce', '?')}")
    shown = result["pixels"] if not result["problems"] else "FAILED: " + "; ".join(result["problems"])
    name = result["name"] + (f" ({result['how']})" if result["how"] else "")
    return f"| {name} | {result['version']} | {result['term']} | {reported} | {shown} |"


def write_table(path, results):
    lines = ["<!-- terminals table: written by `make terminals` -->",
             "| terminal | version | TERM | `--terminal` reported | what the pixels showed |",
             "|---|---|---|---|---|"]
    lines += [table_row(r) for r in results]
    lines += [f"| {n} | {v} | {t} | {rep} | {shown} |" for n, v, t, rep, shown in MANUAL_ROWS]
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
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    names = args.names or list(terminals.TERMINALS)
    huebench = os.path.abspath(args.huebench)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda n: run_case(n, huebench, args.keep), names))
    for r in results:
        print(describe(r))
    if args.table:
        write_table(args.table, results)
    if any(r["problems"] for r in results):
        return 1
    if all(r["skipped"] for r in results):
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
