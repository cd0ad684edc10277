#!/usr/bin/env python3
"""Turns the benchmark results into the tables of docs/performance.md and
the chart docs/performance.svg.

    report.py machine > results/machine.json   notes the machine
    report.py report RESULTS_DIR DOC SVG       rewrites the tables and the chart
"""
import json
import os
import platform
import re
import statistics
import subprocess
import sys
from datetime import datetime, timezone

KIND_NAMES = [
    ("start", "first frame (full repaint)"),
    ("list", "element list step"),
    ("focus", "focus moves, captions"),
    ("accesskey", "AccessKey colour"),
    ("colour", "other elements' colours"),
    ("desktop", "Desktop colour (every desktop cell)"),
    ("box", "3-D and shadow boxes"),
    ("pattern", "the five patterns"),
    ("picture", "the three pictures"),
    ("dialog", "Dialog Box colours"),
    ("default", "Default button"),
    ("question", "save question opens, moves, closes"),
    ("unchanged", "nothing changed"),
]
TIME_KINDS = ["nothing changed", "one cell", "AccessKey colour", "whole desktop"]
HEADLINE = "xterm"


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        compiler = "unknown"
    try:
        ncurses = subprocess.run(["ncursesw6-config", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        ncurses = "unknown"
    json.dump({
        "date": datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "cpus": os.cpu_count(),
        "cpu": model,
        "kernel": platform.release(),
        "compiler": compiler,
        "ncurses": ncurses,
        "load": os.getloadavg()[0],
    }, sys.stdout, indent=2)
    print()


def load(path):
    with open(path) as f:
        return json.load(f)


def ratio(a, b):
    return a / b if b else float("nan")


def fmt_ratio(r):
    return "—" if r != r else f"{r:.2f}"


def fmt_int(n):
    return f"{int(round(n)):,}".replace(",", " ")


def fmt_us(ns):
    us = ns / 1000
    if us >= 100:
        return f"{us:.0f}"
    if us >= 10:
        return f"{us:.1f}"
    return f"{us:.2f}"


def table(head, rows):
    out = ["| " + " | ".join(head) + " |", "|" + "|".join("---:" if i else "---" for i in range(len(head))) + "|"]
    out += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return "\n".join(out)


def sessions(bytes_results, setup):
    return {s["rows"]: s["frames"] for s in bytes_results["sessions"] if s["setup"] == setup}


def kind_summary(frames):
    by = {}
    for f in frames:
        by.setdefault(f["kind"], []).append(f)
    return by


def time_medians(time_results):
    """{(group, kind, rows, side): median ns} from Google Benchmark's aggregates."""
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    out = {}
    for b in time_results["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        parts = b["run_name"].split("/")
        out[tuple(parts[:-1])] = b["real_time"] * scale[b["time_unit"]]
    return out


# How each figure is made again (after `make bench` has built build-bench;
# it writes each file into build-bench/results).
CMD_BYTES = "`build-bench/bin/huebench-bench-bytes > bytes.json`"
CMD_FRAMES = "`build-bench/bin/huebench-bench-frames > frames.json`"
CMD_TIME = ("`build-bench/bin/huebench-bench-time --benchmark_repetitions=7 --benchmark_min_time=0.05 "
            "--benchmark_report_aggregates_only=true`")
CMD_PTY = ("`build-bench/bin/huebench-bench-pty build-bench/bin/huebench build-bench/bin/huebench-bench-first-frame 30 "
           "> pty.json`")

# The thresholds the verdicts test, where the goal is not a plain ratio; the
# verdict lines name them.
SILENT_EXTRA_MS = 55
KEY_CPU_US = 250

# Why a goal can be missed and what would close it, for the goals that can.
WHY = {
    "frames": "The runtime presents the bare picture while the dialog is hidden and then the dialog over it: two "
              "frames for one key (a visible flash where synchronized output is not honoured, and the bytes of both). "
              "Presenting only when the program waits for input, or when one event procedure has run long, sends one.",
    "wallpaper": "The same two frames: the bytes of the bare picture come on top of those of the final frame. One "
                 "frame per key closes it.",
    "startup": "At 80×25 ours stands close to the line (0.76–1.01 of the minimal program over runs of this "
               "benchmark on this machine, where the noise of a shared machine is as large as the gap). Most of "
               "ours before its queries is the process starting (execve, the loader's relocations and symbol "
               "lookups for the C library, about 145 000 instructions by callgrind, where libtinfo, no longer "
               "loaded, made them 257 000; and some 100 page faults in all, 120 with libtinfo); nothing of the "
               "program runs before main any more. After the queries come terminfo (read by the program itself), "
               "the form and its settings and composing the frame (the locale decided by its name and a missing "
               "settings file an answer rather than a caught error, some 100 000 instructions less than before). "
               "Fewer pages touched at start would close it.",
    "distant": "The answers' round trip alone (2 ms) is about as long as the minimal program's whole start-up, "
               "and ours cannot send its queries before its own process has started (some 1.1–1.7 ms after execve "
               "here, most of it the process itself). A first frame sent before the "
               "answers would be drawn with what they have not proven (the colours, the repeat) and drawn again "
               "when they come, which counts with the repaint; so the goal stays missed by the round trip. It was "
               "set when the peer measured 4.5 ms, with a reader that parsed as it read; against the minimal "
               "program measured soundly, meeting it would leave less than the process's own start for the queries "
               "and the frame together. Less the round trip, ours is the figure counted beside the goal.",
    "memory": "At 80×25 the two are the same to within a few tens of KB of 2.6 MB, most of which is the C "
              "library's pages and the part of each program's binary that a start touches; which side is ahead "
              "changes with what of the shared libraries the page cache maps in around each fault.",
    "silent": "Against a terminal that answers nothing the first frame waits for the DA1 answer until the wait "
              "runs out; a shorter wait would close it at the risk of a frame in the wrong colours on a slow link.",
    "session": "A frame kind costs more than ncurses' on this terminal; see the tables below.",
    "desktop": "Where the terminal cannot repeat the shade character every cell is sent; the floor counts that too. "
               "A gap over the floor is moves or colour changes the presenter could make cheaper.",
}


def build_report(res):
    bytes_results, times, pty, mach = res["bytes"], time_medians(res["time"]), res["pty"], res["machine"]
    frames_results = res["frames"]
    setups = list(dict.fromkeys(x["setup"] for x in bytes_results["sessions"]))
    head = sessions(bytes_results, HEADLINE)
    modes = sorted(head)
    goals = []
    md = []

    md.append(f"Measured {mach['date']} on {mach['cpus']} × {mach['cpu']} (Linux {mach['kernel']}, "
              f"load {mach['load']:.1f} at the start), {mach['compiler']}, ncurses {mach['ncurses']}. "
              "The machine is shared and virtual: figures vary from run to run by ten per cent and more, "
              "the time ratios far less than the times. Bytes are exact.")

    # Bytes over the whole session, every setup.
    md.append("\n### Bytes over the whole session\n")
    md.append(f"Command: {CMD_BYTES}. Each terminal as described above; the ratio is ours / ncurses over all "
              "frames of the recorded session.\n")
    rows = []
    for s in setups:
        ratios = []
        for r, fr in sorted(sessions(bytes_results, s).items()):
            o, n = sum(f["ours"] for f in fr), sum(f["ncurses"] for f in fr)
            worse = sum(1 for f in fr if f["ours"] > f["ncurses"])
            kinds = kind_summary(fr)
            worst = max(((ratio(sum(f["ours"] for f in v), sum(f["ncurses"] for f in v)), k)
                         for k, v in kinds.items() if sum(f["ncurses"] for f in v)), default=(0.0, "—"))
            rows.append([s, f"80×{r}", len(fr), fmt_int(o), fmt_int(n), fmt_ratio(ratio(o, n)),
                         f"{fmt_ratio(worst[0])} ({dict(KIND_NAMES).get(worst[1], worst[1])})", worse])
            ratios.append((ratio(o, n), worst[0]))
        goals.append(("session", f"bytes over the session, {s} (80×25 / 43 / 50)", "≤ 1.0",
                      " / ".join(fmt_ratio(a) for a, _ in ratios), all(a <= 1.0 for a, _ in ratios)))
        goals.append(("session", f"bytes, worst frame kind, {s}", "≤ 1.0", fmt_ratio(max(b for _, b in ratios)),
                      max(b for _, b in ratios) <= 1.0))
    md.append(table(["terminal", "text mode", "frames", "ours", "ncurses", "ours/ncurses", "worst frame kind",
                     "frames where ours is larger"], rows))

    # Bytes per frame kind, the headline terminal.
    md.append("\n### Bytes per frame kind (xterm)\n")
    md.append(f"Command: {CMD_BYTES}. Totals over the frames of each kind; the ratio is of the totals.\n")
    rows = []
    unchanged_bytes = 0
    for kind, name in KIND_NAMES:
        first = [f for f in head[modes[0]] if f["kind"] == kind]
        if not first:
            continue
        row = [name, len(first), fmt_int(statistics.median(f["changed"] for f in first))]
        for r in (modes[0], modes[-1]):
            fr = [f for f in head[r] if f["kind"] == kind]
            o, n = sum(f["ours"] for f in fr), sum(f["ncurses"] for f in fr)
            row += [fmt_int(o), fmt_int(n), fmt_ratio(ratio(o, n))]
        rows.append(row)
    for s in setups:
        for fr in sessions(bytes_results, s).values():
            unchanged_bytes += sum(f["ours"] for f in fr if f["kind"] == "unchanged")
    md.append(table(["kind", "frames", f"cells changed (median, 80×{modes[0]})", f"80×{modes[0]} ours", "ncurses",
                     "ratio", f"80×{modes[-1]} ours", "ncurses", "ratio"], rows))
    goals.append(("session", "bytes written for an unchanged frame, every terminal", "0", unchanged_bytes,
                  unchanged_bytes == 0))

    # The whole desktop changing colour, against ncurses and the floor.
    md.append("\n### The whole desktop changing colour\n")
    md.append(f"Command: {CMD_BYTES}. The Desktop frames of the session (every desktop cell takes a new colour). "
              "The floor is what the change costs at the least on that terminal: the characters of the changed "
              "cells (a run at its cheapest: printed, repeated where the terminal repeats it, erased where it "
              "erases in the current background), the colour changes between them and the cheapest of the usual "
              "moves to each run (relative, absolute, down a row, or printing the cells between); neither side "
              "wraps past the end of a row, and it leaves out a synchronized update and the text cursor.\n")
    rows = []
    for s in setups:
        vals = []
        for r, fr in sorted(sessions(bytes_results, s).items()):
            d = [f for f in fr if f["kind"] == "desktop"]
            o, n, fl = (sum(f[k] for f in d) for k in ("ours", "ncurses", "floor"))
            rows.append([s, f"80×{r}", len(d), fmt_int(o), fmt_int(n), fmt_int(fl), fmt_ratio(ratio(o, n)),
                         f"{ratio(o, fl):.3f}"])
            vals.append((ratio(o, n), ratio(o, fl)))
        if s == HEADLINE:
            goals.append(("desktop", f"bytes, whole desktop changes colour, {s} (repeats the shade)", "≤ 0.5",
                          " / ".join(fmt_ratio(a) for a, _ in vals), all(a <= 0.5 for a, _ in vals)))
        else:
            goals.append(("desktop", f"bytes, whole desktop changes colour, {s}: ours / floor", "≤ 1.02",
                          " / ".join(f"{b:.3f}" for _, b in vals), all(b <= 1.02 for _, b in vals)))
    md.append(table(["terminal", "text mode", "frames", "ours", "ncurses", "floor", "ours/ncurses", "ours/floor"],
                    rows))

    # A terminal that does not decode UTF-8 and answers nothing.
    if "sevenBit" in bytes_results:
        md.append("\n### A silent terminal that does not decode UTF-8\n")
        md.append(f"Command: {CMD_BYTES}. The session on a terminal named xterm-256color that answers nothing, "
                  "where the locale is not UTF-8: no byte above 0x7F, lines and shades through the DEC set, the "
                  "medium shade as `#`; 256 colours and bce from terminfo, no repeat (none was proven). The ncurses "
                  "peer draws in UTF-8 and is not run here. The floor counts one byte a character and leaves out the "
                  "switches between the DEC set and ASCII and the text cursor; *trusting REP* is ours told to "
                  "repeat ASCII characters as terminfo's `rep` claims, on a terminal that does. The `#` frames are "
                  "the session's frames with the medium-shade wallpaper.\n")
        rows = []
        for s in bytes_results["sevenBit"]:
            fr = s["frames"]
            hashes = [f for f in fr if f["mediumShades"] > 500 and f["kind"] == "pattern"]
            o, fl = sum(f["ours"] for f in fr), sum(f["floor"] for f in fr)
            ho, hf = sum(f["ours"] for f in hashes), sum(f["floor"] for f in hashes)
            rows.append([s["setup"], f"80×{s['rows']}", fmt_int(o), fmt_int(fl), f"{ratio(o, fl):.3f}", len(hashes),
                         fmt_int(ho / len(hashes)) if hashes else "—", fmt_int(hf / len(hashes)) if hashes else "—",
                         fmt_int((ho - hf) / len(hashes)) if hashes else "—"])
        md.append(table(["terminal", "text mode", "session, ours", "floor", "ours/floor", "`#` frames",
                         "`#` frame, ours (mean)", "floor", "ours − floor"], rows))

    # Frames per key, from the real program.
    md.append("\n### Frames per key\n")
    md.append(f"Command: {CMD_FRAMES}. The session's keys sent again to the real program: the frames it shows for "
              "each key (a present that changes nothing sends nothing and is not counted), and the bytes our "
              "presenter sends for all of them, against ncurses' bytes for the recorded frame (one per key).\n")
    rows = []
    frames_ok = True
    wallpaper = {}
    stale = 0
    for m in frames_results["modes"]:
        r = m["rows"]
        stale += sum(1 for st in m["steps"] if not st["asRecorded"])
        nc = {s: [f["ncurses"] for f in sessions(bytes_results, s)[r][1:]] for s in setups}
        by = {}
        for i, st in enumerate(m["steps"]):
            by.setdefault(st["kind"], []).append((i, st))
        for kind, name in KIND_NAMES:
            if kind not in by or kind == "start":
                continue
            steps = by[kind]
            most = max(st["frames"] for _, st in steps)
            if kind == "picture":
                frames_ok = frames_ok and most <= 1
                for s in setups:
                    o = sum(next(b["bytes"] for b in st["oursBytes"] if b["setup"] == s) for _, st in steps)
                    n = sum(nc[s][i] for i, _ in steps)
                    wallpaper.setdefault(s, []).append(ratio(o, n))
            if r == modes[0] or kind == "picture":
                sent = sum(next(b["bytes"] for b in st["oursBytes"] if b["setup"] == HEADLINE) for _, st in steps)
                rows.append([f"80×{r}", name, len(steps), most,
                             f"{statistics.mean(st['frames'] for _, st in steps):.2f}", fmt_int(sent),
                             fmt_int(sum(nc[HEADLINE][i] for i, _ in steps))])
    md.append(table(["mode", "kind", "keys", "frames per key (most)", "(mean)", "bytes sent, ours (xterm)",
                     "ncurses, recorded frame"], rows))
    if stale:
        md.append(f"\n**{stale} of the replayed screens differ from the recording**: the program has changed since "
                  "the frames were recorded; record them again (see above) before trusting the byte counts.")
    goals.append(("frames", "frames per wallpaper key", "1", "most " + str(max(
        st["frames"] for m in frames_results["modes"] for st in m["steps"] if st["kind"] == "picture")), frames_ok))
    sent_rows = []
    for s in setups:
        vals = []
        for m in frames_results["modes"]:
            nc = sum(f["ncurses"] for f in sessions(bytes_results, s)[m["rows"]][1:])
            o = sum(next(b["bytes"] for b in st["oursBytes"] if b["setup"] == s) for st in m["steps"])
            vals.append(ratio(o, nc))
        sent_rows.append([s] + [fmt_ratio(v) for v in vals])
        goals.append(("wallpaper", f"bytes over the session as sent (every frame), {s} (80×25 / 43 / 50)", "≤ 1.0",
                      " / ".join(fmt_ratio(x) for x in vals), all(x <= 1.0 for x in vals)))
    md.append("\nThe whole session as sent (every frame of every key after the first frame), ours / ncurses' "
              "recorded frames:\n")
    md.append(table(["terminal"] + [f"80×{m['rows']}" for m in frames_results["modes"]], sent_rows))
    for s in setups:
        v = wallpaper.get(s, [])
        goals.append(("wallpaper", f"bytes per wallpaper key as sent, {s} (80×25 / 43 / 50)", "≤ 1.0",
                      " / ".join(fmt_ratio(x) for x in v), all(x <= 1.0 for x in v)))

    # Time per frame kind.
    md.append("\n### Time per frame (xterm)\n")
    md.append(f"Command: {CMD_TIME}. Median of the repetitions, microseconds per frame: our presenter's compare, "
              "encode and write against ncurses' refresh (its window already holding the changed cells), output "
              "to /dev/null.\n")
    rows = []
    worst_time = 0.0
    for kind in TIME_KINDS:
        row = [kind]
        for r in modes:
            o = times.get(("kind", kind, f"80x{r}", "ours"))
            n = times.get(("kind", kind, f"80x{r}", "ncurses"))
            if o is None or n is None:
                row += ["—"] * 3
                continue
            row += [fmt_us(o), fmt_us(n), fmt_ratio(ratio(o, n))]
            worst_time = max(worst_time, ratio(o, n))
        rows.append(row)
    head_row = ["kind"]
    for r in modes:
        head_row += [f"80×{r} ours", "ncurses", "ratio"]
    md.append(table(head_row, rows))
    goals.append(("time", "time per frame, worst kind and mode", "≤ 1.0", fmt_ratio(worst_time), worst_time <= 1.0))
    desktop = [ratio(times.get(("kind", "whole desktop", f"80x{r}", "ours"), float("nan")),
                     times.get(("kind", "whole desktop", f"80x{r}", "ncurses"), float("nan"))) for r in modes]
    goals.append(("time", "time per frame, whole desktop, ours / ncurses (80×25 / 43 / 50)", "≤ 0.1",
                  " / ".join(fmt_ratio(x) for x in desktop), all(x <= 0.1 for x in desktop)))

    # Growth.
    md.append("\n### How the cost grows (xterm)\n")
    md.append(f"Commands: {CMD_BYTES} and {CMD_TIME}. Made-up changes of the first frame: a number of desktop "
              "cells take another colour, either the first ones in reading order (runs) or spread evenly over the "
              "desktop (spread), at 80×25 and at 80×50.\n")
    growth = {}
    for g in bytes_results["growth"]:
        growth[(g["rows"], g["shape"], g["cells"])] = g
    rows = []
    for r in (modes[0], modes[-1]):
        for shape in ("runs", "spread"):
            for cells in sorted(c for (rr, s, c) in growth if rr == r and s == shape):
                g = growth[(r, shape, cells)]
                o = times.get(("growth", shape, f"80x{r}", str(cells), "ours"))
                n = times.get(("growth", shape, f"80x{r}", str(cells), "ncurses"))
                rows.append([f"80×{r}", shape, cells, fmt_int(g["ours"]), fmt_int(g["ncurses"]),
                             fmt_us(o) if o else "", fmt_us(n) if n else ""])
    md.append(table(["mode", "shape", "cells", "bytes, ours", "bytes, ncurses", "µs, ours", "µs, ncurses"], rows))

    # Through the pty.
    md.append("\n### Start-up, key to frame, memory (through a pseudo-terminal)\n")
    md.append(f"Command: {CMD_PTY}. From outside the process: each program started on a pty whose other end "
              "answers the start-up queries as xterm 379 does (at once, or 2 ms after they came: *distant*), as "
              "tmux 3.3a does, as xterm does but after the wait (*late*), or not at all (*silent*); "
              f"{pty['runs']} starts of each program on each terminal, all in one random order. Start-up runs from "
              "the program's execve to the last byte of the first frame: the output is replayed piece by piece on "
              "the VT model, and the frame is complete with the piece after which the screen shows it, in the "
              "colours it keeps (a first frame in other colours and its repaint both count). The answers' round "
              "trips are included. The peer is a minimal C program (`bench/first_frame_peer.c`, ncurses alone) that "
              "reads the same first frame as runs of one character in one colour pair, a few kilobytes, draws it "
              "with one refresh, asks the terminal nothing and waits for a key, through the same pty. Medians, with "
              "the 25th and 75th percentiles; the colours column says which colours each side's first frame came "
              "in (it must show the frame exactly in one of them); peak resident memory is the program's own "
              "high-water mark (VmHWM in /proc/PID/status) just before it is closed, the median of its starts.\n")
    rows = []
    starts = {}
    frame_bytes = {}
    for m in pty["modes"]:
        for s in m["setups"]:
            ours, peer = s["ours"], s["peer"]
            o = statistics.median(x["micros"] for x in ours)
            p = statistics.median(x["micros"] for x in peer)
            starts[(m["rows"], s["setup"])] = (o, p, s)
            frame_bytes[(m["rows"], s["setup"])] = statistics.median(x["frameBytes"] for x in ours)
            colours = ours[0]["colours"]
            if "finalColours" in ours[0]:
                colours += f" → {ours[0]['finalColours']}"
            rows.append([s["setup"], f"80×{m['rows']}", f"{len(ours)} + {len(peer)}", spread_ms(ours, "micros"),
                         spread_ms(peer, "micros"), fmt_ratio(ratio(o, p)), exact(x["frameBytes"] for x in ours),
                         f"{colours} / {peer[0]['colours']}",
                         fmt_int(statistics.median(x["peakRssKb"] for x in ours)),
                         fmt_int(statistics.median(x["peakRssKb"] for x in peer))])
    md.append(table(["terminal", "mode", "runs, ours + ncurses", "start-up ms, ours", "ncurses program", "ratio",
                     "first frame bytes, ours", "colours, ours / ncurses", "peak RSS KB, ours", "ncurses program"],
                    rows))
    phases_table(md, pty)
    exit_table(md, pty)
    late_table(md, pty, frame_bytes, goals)
    for (r, name), (o, p, s) in sorted(starts.items()):
        if s.get("late"):
            continue
        if name == "silent":
            extra = (o - starts[(r, "xterm")][0]) / 1000
            goals.append(("silent", f"start-up against a silent terminal, 80×{r}: ours − ours against xterm",
                          f"≤ {SILENT_EXTRA_MS} ms, the 50 ms wait and noise", f"{extra:.1f} ms",
                          extra <= SILENT_EXTRA_MS))
        elif "answerDelayMs" in s:
            goals.append(("distant", f"start-up, answers {s['answerDelayMs']} ms away, 80×{r}",
                          "≤ 1.1 of the ncurses program", fmt_ratio(ratio(o, p)), ratio(o, p) <= 1.1))
            # What the program itself spends: its start-up less the time its queries were out.
            own = statistics.median(x["micros"] - (x.get("answeredMicros", x["firstByteMicros"]) - x["firstByteMicros"])
                                    for x in s["ours"])
            goals.append(("distant", f"start-up, answers {s['answerDelayMs']} ms away, 80×{r}, less the round "
                          "trip (answers written − queries out)", "none (counted)", fmt_ratio(ratio(own, p)), None))
        else:
            goals.append(("startup", f"start-up, answers at once, {name}, 80×{r}", "≤ 0.8 of the ncurses program",
                          fmt_ratio(ratio(o, p)), ratio(o, p) <= 0.8))
    for m in pty["modes"]:
        every = [s for s in m["setups"]]
        o = statistics.median(x["peakRssKb"] for s in every for x in s["ours"])
        p = statistics.median(x["peakRssKb"] for s in every for x in s["peer"])
        goals.append(("memory", f"peak resident memory at start-up, 80×{m['rows']}: ours / the ncurses program",
                      "≤ 1.0", f"{fmt_int(o)} / {fmt_int(p)} KB", o <= p))
    rows = []
    key_cpu_worst = 0.0
    for m in pty["modes"]:
        for kind in ("list", "focus", "desktop"):
            ks = [k for k in m["keys"] if k["kind"] == kind]
            if not ks:
                continue
            wall = sorted(k["micros"] for k in ks)
            cpu = sorted(k["cpuMicros"] for k in ks)
            p95 = lambda v: v[min(len(v) - 1, int(round(0.95 * (len(v) - 1))))]
            key_cpu_worst = max(key_cpu_worst, statistics.median(cpu))
            rows.append([f"80×{m['rows']}", kind, len(ks), f"{statistics.median(wall):.0f}", f"{p95(wall):.0f}",
                         f"{statistics.median(cpu):.0f}", f"{p95(cpu):.0f}"])
    md.append("\nKeys, against the xterm answers:\n")
    md.append(table(["mode", "key", "keys", "key to frame µs (median)", "95th percentile",
                     "program CPU µs per key (median)", "95th percentile"], rows))
    md.append(f"\nPeak resident memory over a whole session of {len(pty['modes'][0]['keys'])} keys: "
              + ", ".join(f"{fmt_int(m['peakRssKb'])} KB at 80×{m['rows']}" for m in pty["modes"]) + ".")
    goals.append(("time", "program CPU per key (median, worst mode)",
                  f"< {KEY_CPU_US} µs, well under 1000 µs", f"{key_cpu_worst:.0f} µs", key_cpu_worst < KEY_CPU_US))

    # Goals.
    met = {True: "yes", False: "**no**", None: "—"}
    gl = ["\n### Goals\n", table(["goal", "target", "measured", "met"],
                                 [[g, t, v, met[ok]] for _, g, t, v, ok in goals])]
    missed = list(dict.fromkeys(why for why, _, _, _, ok in goals if ok is False))
    if missed:
        gl.append("\nWhere a goal is missed, why, and what would close it:\n")
        gl += [f"- {WHY[w]}" for w in missed if w in WHY]
    return "\n".join(gl + [""] + md) + "\n", goals


def exact(values):
    """Bytes, which should be the same on every run: one figure, or the range they took."""
    v = sorted(values)
    return fmt_int(v[0]) if v[0] == v[-1] else f"{fmt_int(v[0])}–{fmt_int(v[-1])}"


def percentile(values, q):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(q * (len(v) - 1))))]


def spread_ms(starts, key):
    v = [x[key] / 1000 for x in starts]
    return f"{statistics.median(v):.2f} ({percentile(v, 0.25):.2f}–{percentile(v, 0.75):.2f})"


# Where the start-up goes, from outside: to the first byte (the process
# starting, and for ours everything before the queries), to the answers,
# and from them to the frame's last byte.
def phases_table(md, pty):
    rows = []
    for m in pty["modes"]:
        for s in m["setups"]:
            if s.get("late") or s["setup"] == "silent":
                continue
            ours, peer = s["ours"], s["peer"]
            med = lambda st, k: statistics.median(x[k] for x in st) / 1000
            rows.append([s["setup"], f"80×{m['rows']}", f"{med(ours, 'firstByteMicros'):.2f}",
                         f"{med(ours, 'answeredMicros'):.2f}", f"{med(ours, 'micros'):.2f}",
                         f"{med(ours, 'cpuMicros'):.2f}", f"{med(peer, 'firstByteMicros'):.2f}",
                         f"{med(peer, 'micros'):.2f}", f"{med(peer, 'cpuMicros'):.2f}"])
    md.append("\nWhere the start-up goes (medians, ms from execve): ours writes its queries first, then loads the "
              "settings and composes the first frame while the answers travel, and sends the frame when they are "
              "in; the ncurses program writes nothing until its first refresh. CPU is the program's own by the end "
              "of its start-up (/proc/PID/schedstat).\n")
    md.append(table(["terminal", "mode", "ours: queries out", "answers written", "frame's last byte", "ours: CPU",
                     "ncurses: first byte", "last byte", "ncurses: CPU"], rows))


# A terminal whose answers come after the wait for the first frame: that
# frame in the colours chosen without them, then the repaint they bring.
def exit_table(md, pty):
    rows = []
    for m in pty["modes"]:
        for s in m["setups"]:
            if "exitMicros" not in s["ours"][0]:
                return
            rows.append([s["setup"], f"80×{m['rows']}",
                         f"{statistics.median(x['exitMicros'] for x in s['ours']) / 1000:.1f}",
                         f"{statistics.median(x['exitMicros'] for x in s['peer']) / 1000:.1f}"])
    md.append("\nClosing: from the key that ends each program (Alt+F4 for ours, q for the ncurses program), sent "
              "when nothing more came for 150 ms after the first frame, to the end of the process (ms, median). "
              "Where the terminal has answered nothing, ours waits until 2 s after its queries, for answers that "
              "may still be on their way over a slow link and would otherwise reach the shell; where the answers "
              "came (late ones too), it asks for DA1 once more and reads the answer, a few round trips at most.\n")
    md.append(table(["terminal", "mode", "ours", "ncurses program"], rows))


def late_table(md, pty, frame_bytes, goals):
    rows = []
    delay = None
    for m in pty["modes"]:
        for s in m["setups"]:
            if not s.get("late"):
                continue
            delay = s["answerDelayMs"]
            st = s["ours"]
            r = m["rows"]
            first = statistics.median(x["frameBytes"] for x in st)
            repaint = statistics.median(x["repaintBytes"] for x in st)
            timely = frame_bytes[(r, "xterm")]
            finals = sorted({x["finalColours"] for x in st})
            rows.append([f"80×{r}", len(st), f"{statistics.median(x['micros'] for x in st) / 1000:.2f}",
                         st[0]["colours"], exact(x["frameBytes"] for x in st),
                         f"{statistics.median(x['answeredMicros'] for x in st) / 1000:.2f}",
                         exact(x["repaintBytes"] for x in st),
                         f"{statistics.median(x['repaintMicros'] for x in st) / 1000:.2f}",
                         " / ".join(finals), fmt_int(first + repaint), fmt_int(timely),
                         fmt_ratio(ratio(first + repaint, timely))])
            goals.append(("late", f"start-up bytes, answers {delay} ms late, 80×{r}: first frame and "
                          "repaint / first frame against xterm", "none (counted)",
                          fmt_ratio(ratio(first + repaint, timely)), None))
    if not rows:
        return
    md.append("\n### Answers that come late\n")
    md.append(f"Command: {CMD_PTY}. The fake terminal answers as xterm 379 does, but {delay} ms after the queries "
              "came: after the program's wait for the first frame, inside the second in which answers still count. "
              "The first frame is what came before the answers (checked on a model fed only that much); the "
              "repaint is everything after them, timed from the answers' write to its last byte; the screen after "
              "it must show the frame exactly in the colours named. The last columns set the start-up bytes "
              "(first frame and repaint) against ours when xterm answers in time.\n")
    md.append(table(["mode", "runs", "first frame ms (median)", "its colours", "its bytes", "answers written, ms from execve",
                     "repaint bytes", "repaint ms (median)", "colours after", "start-up bytes", "xterm in time",
                     "ratio"], rows))


# The chart: bytes and time against the cells changed, both sides, log scales.
def chart(res, path):
    bytes_results, times = res["bytes"], time_medians(res["time"])
    modes = sorted({g["rows"] for g in bytes_results["growth"]})
    rows = modes[0]
    series = []
    for side, colour in (("ours", "#1f6fb4"), ("ncurses", "#d2691e")):
        for shape, dash in (("runs", ""), ("spread", "6,4")):
            pts_b = sorted((g["cells"], g[side]) for g in bytes_results["growth"]
                           if g["rows"] == rows and g["shape"] == shape and g[side] > 0)
            pts_t = sorted((int(k[3]), v / 1000) for k, v in times.items()
                           if k[0] == "growth" and k[1] == shape and k[2] == f"80x{rows}" and k[4] == side)
            series.append((f"{side}, {shape}", colour, dash, pts_b, pts_t))

    W, H, pad = 980, 800, 60
    pw = (W - 3 * pad) / 2
    ph = 420 - 2 * pad  # the two plots; the bars go below
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}" '
           'font-family="DejaVu Sans, Arial, sans-serif" font-size="12">',
           f'<rect width="{W}" height="{H}" fill="white"/>']

    import math

    def panel(x0, title, ylabel, pick):
        all_pts = [p for s in series for p in pick(s)]
        if not all_pts:
            return
        xs = [p[0] for p in all_pts]
        ys = [p[1] for p in all_pts]
        lx0, lx1 = math.floor(math.log10(min(xs))), math.ceil(math.log10(max(xs)))
        ly0, ly1 = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))
        lx1 = max(lx1, lx0 + 1)
        ly1 = max(ly1, ly0 + 1)

        def X(v):
            return round(x0 + (math.log10(v) - lx0) / (lx1 - lx0) * pw, 1)

        def Y(v):
            return round(pad + ph - (math.log10(v) - ly0) / (ly1 - ly0) * ph, 1)

        out.append(f'<text x="{x0 + pw / 2}" y="{pad - 25}" text-anchor="middle" font-size="14" '
                   f'font-weight="bold">{title}</text>')
        out.append(f'<rect x="{x0}" y="{pad}" width="{pw}" height="{ph}" fill="none" stroke="#888"/>')
        for e in range(lx0, lx1 + 1):
            x = X(10 ** e)
            out.append(f'<line x1="{x}" y1="{pad}" x2="{x}" y2="{pad + ph}" stroke="#ddd"/>')
            out.append(f'<text x="{x}" y="{pad + ph + 16}" text-anchor="middle">{10 ** e:g}</text>')
        for e in range(ly0, ly1 + 1):
            y = Y(10 ** e)
            out.append(f'<line x1="{x0}" y1="{y}" x2="{x0 + pw}" y2="{y}" stroke="#ddd"/>')
            out.append(f'<text x="{x0 - 6}" y="{y + 4}" text-anchor="end">{10 ** e:g}</text>')
        out.append(f'<text x="{x0 + pw / 2}" y="{pad + ph + 34}" text-anchor="middle">desktop cells changed '
                   f'(80×{rows})</text>')
        out.append(f'<text x="{x0 - 44}" y="{pad + ph / 2}" text-anchor="middle" '
                   f'transform="rotate(-90 {x0 - 44} {pad + ph / 2})">{ylabel}</text>')
        for name, colour, dash, *_ in series:
            s = next(x for x in series if x[0] == name)
            pts = pick(s)
            if not pts:
                continue
            d = " ".join(f"{X(a):.1f},{Y(b):.1f}" for a, b in pts)
            dash_attr = f' stroke-dasharray="{dash}"' if dash else ""
            out.append(f'<polyline points="{d}" fill="none" stroke="{colour}" stroke-width="2"{dash_attr}/>')
            for a, b in pts:
                out.append(f'<circle cx="{X(a):.1f}" cy="{Y(b):.1f}" r="2.5" fill="{colour}"/>')

    panel(pad, "Bytes per frame", "bytes", lambda s: s[3])
    panel(2 * pad + pw, "Time per frame", "µs", lambda s: s[4])
    lx = pad
    for i, (name, colour, dash, *_ ) in enumerate(series):
        x = lx + i * 200
        y = 420 - 12
        dash_attr = f' stroke-dasharray="{dash}"' if dash else ""
        out.append(f'<line x1="{x}" y1="{y - 4}" x2="{x + 30}" y2="{y - 4}" stroke="{colour}" '
                   f'stroke-width="2"{dash_attr}/>')
        out.append(f'<text x="{x + 36}" y="{y}">{name}</text>')
    kind_bars(out, res, W, pad, 470)
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# Bytes ours/ncurses per frame kind of the session, smallest and largest text mode.
def kind_bars(out, res, W, pad, top):
    head = sessions(res["bytes"], HEADLINE)
    modes = sorted(head)
    shown = [(r, "#1f6fb4" if i == 0 else "#7fb3e0") for i, r in enumerate((modes[0], modes[-1]))]
    kinds = []
    for kind, name in KIND_NAMES:
        vals = []
        for r, _ in shown:
            fr = [f for f in head[r] if f["kind"] == kind]
            n = sum(f["ncurses"] for f in fr)
            vals.append(ratio(sum(f["ours"] for f in fr), n) if n else None)
        if any(v is not None for v in vals):
            kinds.append((name, vals))
    h, left = 230, 250
    width = W - left - pad
    y0 = top + 30
    out.append(f'<text x="{W / 2}" y="{top}" text-anchor="middle" font-size="14" font-weight="bold">'
               "Bytes per frame kind, ours / ncurses (xterm)</text>")
    top_ratio = 1.25

    def X(v):
        return round(left + v / top_ratio * width, 1)

    band = h / len(kinds)
    for i, (name, vals) in enumerate(kinds):
        y = y0 + i * band
        out.append(f'<text x="{left - 8}" y="{y + band * 0.65:.1f}" text-anchor="end">{name}</text>')
        for j, v in enumerate(vals):
            if v is None:
                continue
            by = y + 2 + j * (band - 4) / 2
            out.append(f'<rect x="{left}" y="{by:.1f}" width="{X(v) - left:.1f}" height="{(band - 4) / 2:.1f}" '
                       f'fill="{shown[j][1]}"/>')
    for v, label in ((0.5, "0.5"), (1.0, "1.0 (ncurses)")):
        out.append(f'<line x1="{X(v)}" y1="{y0 - 4}" x2="{X(v)}" y2="{y0 + h + 4}" stroke="#d2691e" '
                   'stroke-dasharray="4,3"/>')
        out.append(f'<text x="{X(v)}" y="{y0 + h + 18}" text-anchor="middle">{label}</text>')
    for j, (r, colour) in enumerate(shown):
        x = left + j * 120
        out.append(f'<rect x="{x}" y="{y0 + h + 30}" width="14" height="10" fill="{colour}"/>')
        out.append(f'<text x="{x + 20}" y="{y0 + h + 40}">80×{r}</text>')


BEGIN, END = "<!-- results: written by bench/report.py -->", "<!-- end of results -->"


def report(results_dir, doc, svg):
    res = {k: load(os.path.join(results_dir, k + ".json")) for k in ("bytes", "frames", "time", "pty", "machine")}
    text, goals = build_report(res)
    with open(doc) as f:
        page = f.read()
    if BEGIN not in page or END not in page:
        sys.exit(f"{doc} has no results markers")
    page = page[:page.index(BEGIN) + len(BEGIN)] + "\n" + text + page[page.index(END):]
    with open(doc, "w") as f:
        f.write(page)
    chart(res, svg)
    for _, g, t, v, ok in goals:
        print(f"{ {True: 'met   ', False: 'MISSED', None: 'noted '}[ok]} {g}: {v} (goal {t})")


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "machine":
        machine()
    elif len(sys.argv) == 5 and sys.argv[1] == "report":
        report(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
