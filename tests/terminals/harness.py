"""Runs huebench in a real terminal on its own Xvfb display, drives it with
XTEST input and reads its pixels back from xwd screenshots."""
from __future__ import annotations

import os
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass
from typing import Any, Callable, Mapping, Optional, Sequence, TypeVar

import xwd_image

HERE = os.path.dirname(os.path.abspath(__file__))


class Skip(Exception):
    """The terminal cannot be tried on this machine."""


@dataclass(frozen=True)
class Wrapped:
    """The inner command as it runs inside a wrapper (tmux, GNU screen, ssh),
    and how to end whatever the wrapper left running once the terminal is gone."""
    command: list[str]
    stop: Callable[[], None]


# A wrapper: given the inner script, the session's scratch directory and its
# environment, starts what it needs and says how to run the script in it.
Wrap = Callable[[str, str, Mapping[str, str]], Wrapped]

T = TypeVar("T")


class Display:
    """An Xvfb server on the first free display number."""

    def __init__(self, size: str = "1280x1024"):
        for program, package in (("Xvfb", "xvfb"), ("xwd", "x11-apps"), ("xdotool", "xdotool")):
            if not shutil.which(program):
                raise Skip(f"{program} is not installed (Debian package {package})")
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.close()
            raise Skip("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def close(self) -> None:
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def env(self, locale: bool = True) -> dict[str, str]:
        """The environment of a session on this display: nothing of the
        terminal the tests run in, and a UTF-8 locale or none at all."""
        env = dict(os.environ)
        for key in ("TMUX", "STY", "XTERM_VERSION", "VTE_VERSION", "KITTY_WINDOW_ID", "COLORTERM",
                    "ALACRITTY_SOCKET", "ALACRITTY_LOG", "WINDOWID", "TERM_PROGRAM", "LANGUAGE"):
            env.pop(key, None)
        for key in [k for k in env if k == "LANG" or k.startswith("LC_")]:
            del env[key]
        env["DISPLAY"] = self.name
        if locale:
            env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
        return env

    def tool(self, *args: str) -> None:
        subprocess.run(list(args), env=self.env(), check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, path: str) -> xwd_image.Image:
        with open(path, "wb") as out:
            subprocess.run(["xwd", "-root", "-silent"], env=self.env(), stdout=out, check=True, timeout=20)
        return xwd_image.read(path)

    def move(self, x: float, y: float) -> None:
        self.tool("xdotool", "mousemove", str(int(x)), str(int(y)))

    def focus_at(self, x: float, y: float) -> None:
        """Gives the window at x, y the keyboard focus, as a window manager
        would; xterm takes no keys once focused so, others (alacritty) see
        no modifiers unless they are."""
        self.move(x, y)
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env(), capture_output=True,
                               text=True, timeout=20).stdout
        window = dict(line.split("=", 1) for line in where.split() if "=" in line).get("WINDOW")
        if window:
            self.tool("xdotool", "windowfocus", window)

    def keys(self, *names: str) -> None:
        self.tool("xdotool", "key", "--delay", "80", *names)

    def click(self, x: float, y: float) -> None:
        self.move(x, y)
        time.sleep(0.1)
        self.tool("xdotool", "click", "1")


def wait_for(predicate: Callable[[], T], timeout: float, step: float = 0.2) -> T:
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


# The script the terminal runs: the report, the palette, then the program,
# with the tty settings kept on either side so that a broken restore shows,
# then a prompt of its own (a block in colour 5) where the shell's would be. It
# stays until the test releases it, or two minutes at most.
INNER_SCRIPT = r"""
cd "$SCRATCH"
export HOME="$SCRATCH" XDG_CONFIG_HOME="$SCRATCH/config"
printf '%s\n' "$TERM" > term
python3 "$HERE/palette_query.py" > palette 2> palette.err
"$HUEBENCH" --terminal > report 2> report.err
printf '\033[2J\033[H\033[41m%80s\033[0m\n' ''
: > started
stty -g > stty.before
# Some terminals (Konsole, QTerminal) size the pty only once their window shows.
i=0
while [ $i -lt 25 ]; do
  set -- $(stty size)
  [ "${1:-0}" -gt 0 ] && [ "${2:-0}" -gt 0 ] && break
  sleep 0.2; i=$((i + 1))
done
stty size > size
"$HUEBENCH"
echo $? > status
stty -g > stty.after
printf '\033[45m  \033[0m'
: > finished
i=0
while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.2; i=$((i + 1)); done
"""

# Runs a wrapped command and keeps what it said and how it ended, so that a
# session that never starts can say why.
WRAPPER = 'cd "$SCRATCH"; "$@" 2> wrapped.err; echo $? > wrapped.status'


class Session:
    """One terminal window on a display, running the inner script."""

    def __init__(self, display: Display, command: list[str], huebench: str,
                 extra_env: Optional[Mapping[str, str]] = None, wrap: Optional[Wrap] = None, locale: bool = True):
        self.display = display
        self.scratch = tempfile.mkdtemp(prefix="huebench-term-")
        script = os.path.join(self.scratch, "run.sh")
        with open(script, "w") as f:
            f.write(INNER_SCRIPT)
        # The terminal gets a home of its own, so that it reads no user's
        # resources or configuration and comes as it is installed.
        env = display.env(locale)
        env.update(SCRATCH=self.scratch, HERE=HERE, HUEBENCH=huebench, HOME=self.scratch,
                   XDG_CONFIG_HOME=os.path.join(self.scratch, "config"))
        env.update(extra_env or {})
        self.wrapped: Optional[Wrapped] = None
        inner = ["sh", script]
        if wrap is not None:
            try:
                self.wrapped = wrap(script, self.scratch, env)
            except BaseException:
                self.remove()
                raise
            inner = ["sh", "-c", WRAPPER, "wrapper"] + self.wrapped.command
        self.log = open(os.path.join(self.scratch, "terminal.log"), "wb")
        self.proc = subprocess.Popen(command + inner, env=env, cwd=self.scratch, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def path(self, name: str) -> str:
        return os.path.join(self.scratch, name)

    def read(self, name: str) -> Optional[str]:
        try:
            with open(self.path(name), errors="replace") as f:
                return f.read()
        except OSError:
            return None

    def wait_file(self, name: str, timeout: float) -> bool:
        return wait_for(lambda: os.path.exists(self.path(name)) or self.proc.poll() is not None, timeout) \
            and os.path.exists(self.path(name))

    def output(self) -> str:
        self.log.flush()
        with open(self.path("terminal.log"), "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def why_not_started(self, timeout: float) -> str:
        """Never empty: how the terminal ended, or that it is still there,
        and whatever it and the command it ran said."""
        status = self.proc.poll()
        how = f"the terminal ended with status {status}" if status is not None \
            else f"nothing ran within {timeout} s"
        said = []
        inner = os.path.basename(self.wrapped.command[0]) if self.wrapped else "the command in it"
        wrapped = (self.read("wrapped.status") or "").strip()
        if wrapped:
            said.append(f"{inner} in it ended with status {wrapped}")
        for name, what in (("terminal.log", "the terminal"), ("wrapped.err", inner),
                           ("sshd.log", "sshd"), ("report.err", "huebench --terminal")):
            text = last_lines(self.read(name) or "")
            if text:
                said.append(f"{what} said: {text}")
        return how + ("; " + "; ".join(said) if said else "; it wrote nothing")

    def close(self) -> None:
        """Lets the inner script end, then ends the terminal and the wrapper."""
        with open(self.path("release"), "w"):
            pass
        wait_for(lambda: self.proc.poll() is not None, 5, step=0.1)
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()
        if self.wrapped:
            self.wrapped.stop()

    def end_processes(self) -> list[tuple[int, str]]:
        """Ends whatever the session started that is still running, and
        returns what that was: once the session and its display are closed,
        nothing should be."""
        wait_for(lambda: not processes_of(self.scratch), 3, step=0.2)
        left = processes_of(self.scratch)
        end_processes(self.scratch)
        return left

    def remove(self) -> None:
        shutil.rmtree(self.scratch, ignore_errors=True)


def last_lines(text: str, limit: int = 400) -> str:
    """The last whole lines of `text` that fit in about `limit` characters,
    joined by " | ", with "..." before them where earlier ones were left out."""
    lines = [line.strip() for line in text.strip().splitlines() if line.strip()]
    kept: list[str] = []
    while lines and (not kept or sum(len(k) + 3 for k in kept) + len(lines[-1]) <= limit):
        kept.insert(0, lines.pop())
    return ("... | " if lines else "") + " | ".join(kept)


def processes_of(scratch: str) -> list[tuple[int, str]]:
    """(pid, command) of each process whose environment names this session's
    scratch directory: what the session started, however it detached."""
    marker = f"SCRATCH={scratch}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append((int(entry), command))
    return found


def end_processes(scratch: str) -> None:
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid, _ in processes_of(scratch):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        if wait_for(lambda: not processes_of(scratch), 3, step=0.1):
            return


def parse_report(text: Optional[str]) -> dict[str, str]:
    """`huebench --terminal` lines as a dict: the key before the first colon."""
    report = {}
    for line in (text or "").splitlines():
        key, sep, value = line.partition(":")
        if sep:
            report[key.strip()] = value.strip()
    return report


# The start of the README's table row for the Linux console: the console
# test writes it, the matrix keeps it as it is.
CONSOLE_ROW = "| Linux console"


def reported(report: Mapping[str, str]) -> str:
    """What `--terminal` reported, as the README's table says it."""
    r = report
    return (f"colour {r.get('colour', '?')}, REP {r.get('repeat-ascii', '?')}/{r.get('repeat-any', '?')}, "
            f"sync {r.get('sync-output', '?')}, bce {r.get('bce', '?')}")


def exit_status(results: Sequence[Any], table: Optional[str], write_table: Callable[[str, Any], None]) -> int:
    """A kit's end: the README's table rewritten when asked, then 1 on a
    fault, 77 (ctest's skip) when every result was skipped, else 0. Each
    result has faults() and skipped."""
    if table:
        write_table(table, results)
    if any(r.faults() for r in results):
        return 1
    if all(r.skipped for r in results):
        return 77
    return 0
