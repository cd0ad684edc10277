#!/usr/bin/env python3
"""Runs huebench on a real Linux console, in a QEMU guest booting Debian's
kernel, and checks every cell the console holds against what the program meant.

  console_test.py --huebench BIN --cells TOOL --golden DIR --cache DIR MODE...
      check; exit 0, 1 on a fault, 77 if the guest cannot run here
  console_test.py ... --table README.md
      run every mode, then rewrite the README's Linux console row

A MODE is a console the kernel makes at boot (see MODES). The program runs on
tty1 as an ordinary user with TERM=linux, keys come through QEMU's monitor as
a keyboard's scan codes, the mouse through QEMU's PS/2 mouse into gpm, and the
cells are read back from /dev/vcsa1. What the program meant comes from the
golden screens and from TOOL (huebench-cells), which runs the same keys
through the headless driver.
"""
from __future__ import annotations

import argparse
import concurrent.futures
import functools
import os
import re
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from typing import Callable, Optional

sys.dont_write_bytecode = True   # keep the source tree as it is
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "guest"))
sys.path.insert(0, os.path.join(HERE, "..", "terminals"))

import console_cells as cells  # noqa: E402
import guest  # noqa: E402
from harness import CONSOLE_ROW, exit_status, parse_report, reported  # noqa: E402

SETTLE = 15          # seconds a screen may take to come right after the keys
REPORT_WAIT = 60     # seconds `--terminal` may take, the guest's first start of the program
STEADY = 3           # seconds without a change, after one, for a wrong screen to be final


@dataclass(frozen=True)
class Mode:
    name: str
    append: str           # the kernel's command line: how the console comes up
    framebuffer: bool
    console: tuple[int, int]  # the console's rows and columns
    rows: int             # the text screen the program picks there
    modules: tuple[str, ...] = ()   # a display driver of its own

    def describe(self) -> str:
        kind = ("framebuffer" if self.framebuffer else "VGA text") + (f" ({self.modules[0]} DRM)" if self.modules else "")
        shown = f"{self.console[1]}×{self.console[0]}"
        return f"{kind} {shown}" + ("" if self.console == (self.rows, 80) else f" (80×{self.rows} centred)")


MODES = [
    Mode("vga-80x25", "vga=normal", False, (25, 80), 25),
    Mode("vga-80x43", "vga=0x0F02", False, (43, 80), 43),
    Mode("vga-80x50", "vga=0x0F01", False, (50, 80), 50),
    Mode("fb-80x25", "vga=0x300", True, (25, 80), 25),                     # 640x400 VESA, 8x16 font
    Mode("fb-80x50", "vga=0x300 fbcon=font:VGA8x8", True, (50, 80), 50),
    Mode("fb-128x48", "vga=0x317", True, (48, 128), 43),                   # 1024x768 VESA, 8x16 font
    # A DRM driver's framebuffer, as most machines boot into: QEMU's display at 1280x800.
    Mode("drm-160x50", "", True, (50, 160), 50, ("bochs",)),
]

# The user's shell on tty1: job control on, so that Ctrl+Z stops the program
# and `fg` brings it back when the test says so.
TTY_SCRIPT = """cd {home}
stty -g > {run}/stty.before
cat /sys/class/leds/*/brightness > {run}/leds.before 2>/dev/null
huebench {args}
status=$?
if [ $status = 148 ]; then
  stty -g > {run}/stty.stopped
  : > {run}/stopped
  while [ ! -e {run}/go-on ]; do sleep 0.1; done
  fg
  status=$?
fi
echo $status > {run}/status
stty -g > {run}/stty.after
cat /sys/class/leds/*/brightness > {run}/leds.after 2>/dev/null
"""

GUEST_INIT = """
mkdir -p /home/user /tmp/run
chown 1000:1000 /home/user /tmp/run
chown 1000:1000 /dev/tty1
printf '\\033[H\\033[J' > /dev/tty1
# Once read, the kernel keeps each cell's character as written.
cat /dev/vcsu1 > /dev/null
"""

# Opens tty1 as the session's controlling terminal, then runs a script there
# as the user, as a login on the console would.
ON_TTY1 = """#!/bin/sh
exec 0<>/dev/tty1 1>&0 2>&0
exec su user -c "TERM=linux HOME=/home/user LANG=C.UTF-8 sh -m $1"
"""

QEMU_KEYS = {"enter": "ret", "space": "spc", "pgup": "pgup", "pgdn": "pgdn", "bksp": "backspace", "del": "delete"}


def qemu_keys(script: str) -> list[str]:
    """A key script (S-Tab, A-w, C-F4, Down...) as QEMU's key names."""
    out = []
    for token in script.split():
        mods = []
        while len(token) > 2 and token[1] == "-":
            mods.append({"S": "shift", "C": "ctrl", "A": "alt"}[token[0]])
            token = token[2:]
        name = token.lower()
        if len(token) == 1 and token.isupper():
            mods.append("shift")
        out.append("-".join(mods + [QEMU_KEYS.get(name, name)]))
    return out


@dataclass
class Check:
    name: str
    problems: list[str] = field(default_factory=list)
    shown: str = ""       # what it showed when all was well

    @property
    def ok(self) -> bool:
        return not self.problems


@dataclass
class ModeResult:
    mode: Mode
    kernel: str = ""
    report: dict[str, str] = field(default_factory=dict)
    checks: list[Check] = field(default_factory=list)
    skipped: Optional[str] = None
    error: Optional[str] = None
    seconds: float = 0.0

    def faults(self) -> list[str]:
        return ([self.error] if self.error else []) + [f"{c.name}: {p}" for c in self.checks for p in c.problems]


class Console:
    """One boot: the guest, the program's placement, the tools on the host."""

    def __init__(self, vm: guest.Guest, mode: Mode, cells_tool: str, golden: str, work: str):
        self.vm, self.mode, self.cells_tool, self.golden, self.work = vm, mode, cells_tool, golden, work
        self.top = (mode.console[0] - mode.rows) // 2
        self.left = (mode.console[1] - 80) // 2
        self.pointer: Optional[tuple[int, int]] = None
        # Units of motion for a row and a column: gpm, without acceleration,
        # moves a column for 10 and a row for 20 with a 16-pixel font.
        self.per = [20.0, 10.0]
        self.runs = 0
        self.home = ""    # the latest run's home, which start() made

    # -- what the program meant --------------------------------------------

    def meant(self, keys: str, files: Optional[str] = None) -> cells.Intended:
        if not keys and not files:
            with open(os.path.join(self.golden, f"screen-80x{self.mode.rows}.txt")) as f:
                return cells.Intended.parse(f.read())
        args = [self.cells_tool, "--rows", str(self.mode.rows), "--keys", keys]
        if files:
            args += ["--files", files]
        out = subprocess.run(args, capture_output=True, text=True, check=True)
        return cells.Intended.parse(out.stdout)

    # -- the program on tty1 -------------------------------------------------

    def start(self, args: str = "") -> str:
        """Starts the program on tty1 in a home of its own; returns the run's
        folder, where `finished` appears once the session has ended."""
        self.runs += 1
        home, run = f"/home/user/run{self.runs}", f"/tmp/run/{self.runs}"
        self.home = home
        self.vm.run(f"mkdir -p {home} {run} && chown 1000:1000 {home} {run}")
        self.vm.write_file(f"{run}/script", TTY_SCRIPT.format(home=home, run=run, args=args).encode())
        # Marked after the session's leader has gone, not by its script: until
        # then tty1 is its controlling terminal and cannot become the next one's.
        self.vm.run(f"(setsid on-tty1 {run}/script; : > {run}/finished) </dev/null >/dev/null 2>&1 &")
        return run

    def start_pointed(self, check: Check, text: str, what: str) -> tuple[str, int, int]:
        """Starts the program with gpm's pointer on a word of its start
        screen; returns the run's folder and the word's cell.
        The pointer is placed first: only on the blank console is it the one
        cell not in 07."""
        start = self.meant("")
        row, col = find_text(start, text)
        if not self.place_pointer(self.top + row, self.left + col):
            check.problems.append(f"gpm's pointer could not be placed on {what}")
        run = self.start()
        self.settle(start)
        return run, row, col

    def report(self) -> tuple[dict[str, str], str]:
        """`huebench --terminal` on tty1: its report, and how it ended (for a failure)."""
        run = self.start("--terminal > report 2> report.err")
        home = self.home
        # The first start in an emulated guest can be slow on a busy host.
        if not self.wait_file(f"{run}/finished", REPORT_WAIT):
            return {}, f"it had not ended after {REPORT_WAIT} s"
        text = self.vm.run(f"cat {home}/report", check=False)
        err = self.vm.run(f"head -c 300 {home}/report.err", check=False).strip()
        return parse_report(text), f"status {self.status(run)}, standard error {err!r}, report {text[:400]!r}"

    def wait_file(self, path: str, timeout: float) -> bool:
        try:
            self.vm.wait_for(f"test -e {path}", timeout)
            return True
        except guest.CommandFailed:
            return False

    def end(self, run: str, check: Check) -> None:
        """Ends a program still running with SIGTERM, as a shutdown would."""
        if self.vm.succeeds(f"test -e {run}/finished"):
            return
        self.vm.run("for p in $(pidof huebench); do kill -TERM $p; done", check=False)
        if not self.wait_file(f"{run}/finished", 10):
            check.problems.append("the program did not end on SIGTERM")
            self.vm.run("for p in $(pidof huebench); do kill -KILL $p; done", check=False)
            self.wait_file(f"{run}/finished", 5)

    def finish(self, run: str, check: Check) -> None:
        """SIGTERM, then the console as the shell left it; the pointer
        forgotten, as the next program starts without one."""
        self.end(run, check)
        self.restored(check, run, "after SIGTERM", shell_text=True)
        self.pointer = None

    # -- the screen ----------------------------------------------------------

    def settle(self, meant: cells.Intended, timeout: float = SETTLE) -> cells.Comparison:
        """Reads the console until it shows what was meant, or stops changing."""
        began = time.monotonic()
        first, last, since = None, None, None
        while True:
            screen = self.vm.screen(1)
            now = time.monotonic()
            got = (screen.glyphs, screen.attrs)
            first = first or got
            if got != last:
                last = got
                # Steady only counts once the program has drawn something.
                since = now if got != first else None
            result = cells.compare(meant, screen.glyphs, screen.attrs, screen.cols, self.top, self.left,
                                   self.mode.framebuffer, self.pointer)
            if (screen.rows, screen.cols) != self.mode.console:
                result.notes.append(f"the console is {screen.cols}x{screen.rows}")
            if meant.cursor:
                cursor = (self.top + meant.cursor[0], self.left + meant.cursor[1])
                if screen.cursor != cursor:
                    result.notes.append(f"the cursor at {screen.cursor[0]},{screen.cursor[1]}, "
                                        f"not {cursor[0]},{cursor[1]}")
            right = len(result.wrong) == len(result.excused) and not result.notes
            if right or (since is not None and now - since > STEADY) or now - began > timeout:
                return result

    def expect(self, check: Check, what: str, meant: cells.Intended) -> cells.Comparison:
        result = self.settle(meant)
        bad = len(result.wrong) - (0 if self.mode.framebuffer else len(result.excused))
        if bad or result.notes:
            self.keep_screen(f"{check.name}, {what}")
            check.problems.append(f"{what}: {result.summary()} (the console's cells in {self.work})")
        return result

    def keep_screen(self, name: str) -> None:
        """The console as it is, in the golden screens' form, for a failure."""
        screen = self.vm.screen(1)
        path = os.path.join(self.work, re.sub(r"[^A-Za-z0-9+-]+", "-", name).strip("-") + ".txt")
        with open(path, "w") as f:
            f.write(f"# the console in {self.mode.name} {name}; cursor {screen.cursor[0]},{screen.cursor[1]}\n")
            for r in range(screen.rows):
                glyphs = screen.glyphs[r * screen.cols:(r + 1) * screen.cols]
                f.write(f"{r:02d} " + "".join(cells.CHAR_OF.get(g, "?") for g in glyphs) + "\n   " +
                        screen.attrs[r * screen.cols:(r + 1) * screen.cols].hex().upper() + "\n")

    def restored(self, check: Check, run: str, when: str, shell_text: bool = False, stopped: bool = False) -> None:
        """The console as a shell left it: every cell blank in 07 but for
        what the shell itself prints (a job's end or stop), the tty modes
        and the keyboard's lock LEDs as before."""
        screen = self.vm.screen(1)
        faults = cells.blank_faults(screen.glyphs, screen.attrs, screen.cols, shell_text, self.pointer)
        check.problems += [f"{when}: {f}" for f in faults]
        after = "stty.stopped" if stopped else "stty.after"
        if not self.vm.succeeds(f"cmp -s {run}/stty.before {run}/{after}"):
            check.problems.append(f"{when}: the tty modes differ from before")
        if not stopped and not self.vm.succeeds(f"cmp -s {run}/leds.before {run}/leds.after"):
            check.problems.append(f"{when}: the keyboard's lock LEDs differ from before")

    def status(self, run: str) -> str:
        return self.vm.run(f"cat {run}/status", check=False).strip()

    # -- the mouse -----------------------------------------------------------

    def place_pointer(self, row: int, col: int) -> bool:
        """Moves gpm's pointer to a cell of the blank console, watching where
        gpm draws it (the one cell not in 07)."""
        self.pointer = None
        self.vm.mouse_move(-2000, -2000)
        time.sleep(1.0)   # QEMU hands the motion over in small packets
        # Half a cell more than the guess lands in the middle of one; how far
        # the pointer went from the corner corrects the guess.
        total = [row * self.per[0] + self.per[0] / 2, col * self.per[1] + self.per[1] / 2]
        self.glide(round(total[1]), round(total[0]))
        for _ in range(6):
            screen = self.vm.screen(1)
            lit = [divmod(i, screen.cols) for i, a in enumerate(screen.attrs) if a != 0x07]
            if len(lit) != 1:
                return False
            at = lit[0]
            if at == (row, col):
                self.pointer = at
                return True
            for k in (0, 1):
                if at[k] > 0:
                    self.per[k] = total[k] / (at[k] + 0.5)
            move = [round(((row, col)[k] - at[k]) * self.per[k]) for k in (0, 1)]
            total = [total[0] + move[0], total[1] + move[1]]
            self.glide(move[1], move[0])
        return False

    def glide(self, dx: int, dy: int) -> None:
        """Relative motion in steps small enough for the PS/2 queue."""
        steps = max(1, (max(abs(dx), abs(dy)) + 19) // 20)
        for i in range(steps):
            self.vm.mouse_move(dx * (i + 1) // steps - dx * i // steps, dy * (i + 1) // steps - dy * i // steps)
            time.sleep(0.08)
        time.sleep(0.4)

    def click(self) -> None:
        self.vm.mouse_button(1)
        time.sleep(0.15)
        self.vm.mouse_button(0)

    def keys(self, script: str) -> None:
        self.vm.sendkey(*qemu_keys(script), pause=0.15)


def find_glyphs(glyphs: "bytes | list[int]", cols: int, text: str) -> Optional[tuple[int, int]]:
    """The middle of a word's first appearance among the cells."""
    want = bytes(cells.GLYPH_OF[ch] for ch in text)
    at = bytes(glyphs).find(want)
    while at >= 0 and at % cols + len(want) > cols:   # not across the end of a row
        at = bytes(glyphs).find(want, at + 1)
    return None if at < 0 else divmod(at + len(want) // 2, cols)


def find_text(meant: cells.Intended, text: str) -> tuple[int, int]:
    found = find_glyphs(meant.glyphs, meant.cols, text)
    if found is None:
        raise KeyError(text)
    return found


# ---------------------------------------------------------------------------
# The checks, each on a program of its own in one boot

def keys_check(name: str, keys: str) -> Callable[[Console], Check]:
    """The program's screen after keys, then SIGTERM and the console restored."""
    def run(con: Console) -> Check:
        check = Check(name)
        run_dir = con.start()
        start = con.expect(check, "at start", con.meant("")) if not keys else con.settle(con.meant(""))
        if keys:
            con.keys(keys)
            result = con.expect(check, f"after {keys}", con.meant(keys))
        else:
            result = start
        con.finish(run_dir, check)
        check.shown = result.summary()
        return check
    return run


def cancel_click(con: Console) -> Check:
    check = Check("a click on Cancel")
    run, _, _ = con.start_pointed(check, "Cancel", "Cancel")
    con.keys("A-w Down")
    con.expect(check, "after an edit (A-w Down)", con.meant("A-w Down"))
    con.click()
    if not con.wait_file(f"{run}/finished", 8):
        check.problems.append("the program did not end on a click on Cancel (no mouse events from gpm?)")
        con.end(run, check)
    else:
        status = con.status(run)
        if status != "0":
            check.problems.append(f"exit status {status} after Cancel")
        if con.vm.run(f"ls {con.home}").strip():
            check.problems.append("Cancel wrote a settings file")
        con.restored(check, run, "after Cancel")
    con.pointer = None
    check.shown = "ended, nothing written, restored"
    return check


def wheel(con: Console) -> Check:
    check = Check("the wheel in the element list")
    run, row, col = con.start_pointed(check, "Command Button", "the element list")
    for _ in range(3):
        con.vm.mouse_wheel(-1)
        time.sleep(0.2)
    result = con.expect(check, "after three notches down", con.meant(" ".join([f"wheeldown:{row},{col}"] * 3)))
    con.finish(run, check)
    check.shown = result.summary()
    return check


def title_drag(con: Console) -> Check:
    """The window follows the pointer. Where gpm's arithmetic takes the
    pointer can be a row or column off the plan; the window must be where
    the headless driver puts it for the motion that happened."""
    check = Check("dragging the title bar")
    run, row, col = con.start_pointed(check, " Huebench ", "the title bar")
    down, right = 2, 5
    con.vm.mouse_button(1)
    time.sleep(0.2)
    con.glide(round(right * con.per[1]), round(down * con.per[0]))
    con.vm.mouse_button(0)
    time.sleep(0.5)
    screen = con.vm.screen(1)
    title = find_glyphs(screen.glyphs, screen.cols, " Huebench ")
    if title is None or not (0 < title[0] - con.top - row <= down + 1 and 0 < title[1] - con.left - col <= right + 1):
        check.problems.append(f"the title's middle is at {title} after a drag from {con.top + row},{con.left + col} "
                              f"by about {down} rows and {right} columns")
        moved = (down, right)
    else:
        moved = (title[0] - con.top - row, title[1] - con.left - col)
    con.pointer = (con.top + row + moved[0], con.left + col + moved[1])
    to = f"{row + moved[0]},{col + moved[1]}"
    result = con.expect(check, f"after a drag by {moved[0]} rows and {moved[1]} columns",
                        con.meant(f"press:{row},{col} drag:{to} release:{to}"))
    con.finish(run, check)
    check.shown = f"moved by {moved[0]} rows and {moved[1]} columns, " + result.summary()
    return check


def ok_writes(con: Console) -> Check:
    check = Check("OK writing the file")
    keys = "A-w Down Enter"
    expected = os.path.join(con.work, f"files-{con.runs + 1}")
    con.meant(keys, files=expected)
    run = con.start()
    con.settle(con.meant(""))
    con.keys(keys)
    if not con.wait_file(f"{run}/finished", 10):
        check.problems.append(f"the program did not end on {keys}")
        con.end(run, check)
        return check
    status = con.status(run)
    if status != "0":
        check.problems.append(f"exit status {status} after OK")
    home = con.home
    names = con.vm.run(f"ls {home}").split()
    meant_names = sorted(os.listdir(expected))
    if names != meant_names:
        check.problems.append(f"OK left {names} in the folder, not {meant_names}")
    for name in set(names) & set(meant_names):
        with open(os.path.join(expected, name), "rb") as f:
            if con.vm.read_file(f"{home}/{name}") != f.read():
                check.problems.append(f"{name} differs from the one the headless driver writes after {keys}")
    con.restored(check, run, "after OK")
    check.shown = "the file as meant, restored"
    return check


def ctrl_z(con: Console) -> Check:
    check = Check("Ctrl+Z and fg")
    start = con.meant("")
    run = con.start()
    con.settle(start)
    con.keys("C-z")
    if not con.wait_file(f"{run}/stopped", 8):
        check.problems.append("Ctrl+Z did not stop the program")
        con.end(run, check)
        return check
    time.sleep(0.5)
    con.restored(check, run, "stopped", shell_text=True, stopped=True)
    con.vm.run(f"touch {run}/go-on")
    con.expect(check, "after fg", start)
    con.finish(run, check)
    check.shown = "restored while stopped, redrawn after fg"
    return check


# What the README's row says was right, beside the start screen.
ROW_CHECKS = ("`--terminal`, Shift+Tab, Ctrl+F4 after an edit, Alt+Down on the wallpaper box, a click on Cancel, "
              "the wheel in the element list, dragging the title bar, "
              "OK writing the file, the console restored after each way out and while stopped, the screen after fg")

CHECKS: list[Callable[[Console], Check]] = [
    keys_check("the start screen", ""),
    keys_check("Shift+Tab", "S-Tab"),
    keys_check("Ctrl+F4 after an edit", "A-f Right C-F4"),
    keys_check("Alt+Down on the wallpaper box", "A-w A-Down"),
    cancel_click,
    wheel,
    title_drag,
    ok_writes,
    ctrl_z,
]


def image(kernel: guest.Kernel, huebench: str, path: str, modules: tuple[str, ...] = ()) -> str:
    img = guest.Initramfs(kernel, modules=["psmouse", *modules])
    img.add_binary(huebench, "/usr/bin/huebench")
    img.add_binary(guest.need("gpm", "gpm"), "/usr/sbin/gpm")
    img.add_library("libgpm.so.2")   # a program may open it at run time
    img.add_terminfo("linux")
    img.add_file("/etc/passwd", b"root:x:0:0::/root:/bin/sh\nuser:x:1000:1000::/home/user:/bin/sh\n")
    img.add_file("/etc/group", b"root:x:0:\nuser:x:1000:\n")
    img.add_file("/usr/bin/on-tty1", ON_TTY1.encode(), 0o755)
    img.add_init_script(GUEST_INIT)
    return img.write(path)


def run_mode(mode: Mode, kernel: guest.Kernel, huebench: str, cells_tool: str, golden: str, work: str) -> ModeResult:
    result = ModeResult(mode, kernel.version)
    began = time.monotonic()
    work = os.path.join(work, mode.name)
    os.makedirs(work, exist_ok=True)
    try:
        initrd = image(kernel, huebench, os.path.join(work, "initrd.gz"), mode.modules)
        with guest.Guest(kernel, initrd, work, append=f"{mode.append} logo.nologo") as vm:
            vm.wait_for("grep -q Mouse /proc/bus/input/devices")
            # No acceleration, so that the pointer goes where it is sent.
            vm.run("gpm -m /dev/input/mice -t imps2 -a 1 -d 1000")
            vm.wait_for("test -S /dev/gpmctl")   # its clients' socket: gpm is ready
            con = Console(vm, mode, cells_tool, golden, work)
            check = Check("`--terminal`")
            meant = {"TERM": "linux", "console": "framebuffer" if mode.framebuffer else "vga-text", "mouse": "gpm"}
            result.report, said = con.report()
            wrong = [f"says {key} {result.report.get(key)}, not {value}"
                     for key, value in meant.items() if result.report.get(key) != value]
            if wrong:
                check.problems += wrong + [said]
            check.shown = ", ".join(f"{key} {value}" for key, value in meant.items())
            result.checks.append(check)
            for check in CHECKS:
                result.checks.append(check(con))
    except guest.Skip as e:
        result.skipped = str(e)
    except (guest.GuestError, subprocess.CalledProcessError, OSError) as e:
        result.error = f"{type(e).__name__}: {e}"
    result.seconds = time.monotonic() - began
    return result


def describe(result: ModeResult) -> str:
    head = f"{result.mode.name} ({result.mode.describe()}, kernel {result.kernel})"
    if result.skipped:
        return f"{head}: skipped: {result.skipped}"
    lines = [f"{head} [{result.seconds:.0f} s]: " +
             ", ".join(f"{key} {result.report.get(key)}" for key in ("colour", "console", "sgr", "mouse"))]
    if result.error:
        lines.append("  " + result.error)
    for c in result.checks:
        lines.append(f"  {c.name}: " + ("ok: " + c.shown if c.ok else "FAILED: " + "; ".join(c.problems)))
    return "\n".join(lines)


# ---------------------------------------------------------------------------
# The README's row

ROW_START = CONSOLE_ROW


def table_row(results: list[ModeResult]) -> str:
    ran = [r for r in results if not r.skipped]
    if not ran:
        why = results[0].skipped if results else "no mode ran"
        return f"{ROW_START} | | linux | | skipped: {why} | | — | — |"
    first = ran[0]
    r = first.report
    report_text = (reported(r) + ", console "
                + "/".join(dict.fromkeys(res.report.get("console", "?") for res in ran))
                + f", mouse {r.get('mouse', '?')}")
    # Modes that showed the same are named together.
    starts: dict[str, list[str]] = {}
    for res in ran:
        start = next((c for c in res.checks if c.name == "the start screen"), None)
        said = start.shown if start and start.ok else "FAILED" if start else res.error or "did not run"
        starts.setdefault(said, []).append(res.mode.describe())
    faults: dict[str, list[str]] = {}
    for res in ran:
        for f in res.faults():
            faults.setdefault(f, []).append(res.mode.name)
    shown = "start screen: " + "; ".join(f"{', '.join(modes)}: {said}" for said, modes in starts.items()) + ". " + (
        ROW_CHECKS + ": right in every mode" if not faults else
        f"FAILED: " + "; ".join(f"{f[:200]} ({'every mode' if len(m) == len(ran) else ', '.join(m)})"
                                for f, m in list(faults.items())[:5]))
    alt = all(c.ok for res in ran for c in res.checks if c.name in ("Alt+Down on the wallpaper box", "OK writing the file"))
    skipped = [res.mode.name for res in results if res.skipped]
    if skipped:
        shown += f" (skipped: {', '.join(skipped)})"
    return (f"{ROW_START} (Debian's kernel in QEMU, the program on tty1) | {first.kernel} | linux | {report_text} | "
            f"{shown} | {'yes' if alt else 'no'}; Alt+F4 is the kernel's console switch | — | — |")


def write_row(path: str, results: list[ModeResult]) -> None:
    with open(path) as f:
        lines = f.read().split("\n")
    at = [i for i, line in enumerate(lines) if line.startswith(ROW_START)]
    if not at:
        sys.exit(f"{path} has no Linux console row to replace")
    lines[at[0]] = table_row(results)
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--huebench", required=True)
    parser.add_argument("--cells", required=True, help="huebench-cells, which prints the screen meant after keys")
    parser.add_argument("--golden", required=True, help="the folder of the golden screens")
    parser.add_argument("--cache", required=True, help="where the kernel's package is kept between runs")
    parser.add_argument("--work", help="where each boot's files go (a temporary folder without)")
    parser.add_argument("--table", help="rewrite this README's Linux console row from every mode")
    parser.add_argument("--list", action="store_true", help="print the modes' names")
    parser.add_argument("modes", nargs="*", help="; ".join(m.name for m in MODES))
    if "--list" in sys.argv[1:]:
        print(";".join(m.name for m in MODES))
        return 0
    args = parser.parse_args()
    by_name = {m.name: m for m in MODES}
    unknown = [m for m in args.modes if m not in by_name]
    if unknown:
        parser.error(f"unknown modes {unknown}; known: {', '.join(by_name)}")
    modes = [by_name[m] for m in args.modes] if args.modes else MODES
    work = args.work or tempfile.mkdtemp(prefix="huebench-console-")
    # Fetched once, before the boots share it.
    try:
        kernel = guest.Kernel.fetch(os.path.abspath(args.cache))
    except guest.Skip as e:
        print(f"skipped: {e}")
        return 77
    run = functools.partial(run_mode, kernel=kernel, huebench=os.path.abspath(args.huebench),
                            cells_tool=os.path.abspath(args.cells), golden=os.path.abspath(args.golden), work=work)
    # A process for each boot: QEMU ends with the one that started it.
    with concurrent.futures.ProcessPoolExecutor(max_workers=len(modes), initializer=guest.die_with_parent) as pool:
        results = list(pool.map(run, modes))
    for r in results:
        print(describe(r))
    if not all(r.skipped for r in results):
        print(f"files in {work}")
    return exit_status(results, args.table, write_row)


if __name__ == "__main__":
    sys.exit(main())
