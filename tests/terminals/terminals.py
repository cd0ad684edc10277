"""The terminals the program is tried in: how to start each one in its
default configuration at a given size, how to ask its version, and how it
draws the shade of the desktop; and the cases the matrix runs in them."""
from __future__ import annotations

import os
import pwd
import re
import shutil
import socket
import subprocess
import time
from dataclasses import dataclass, field
from typing import Any, Callable, Literal, Mapping, Optional

import harness
from harness import Wrapped
from screen_checks import RGB

# The text screen the checks look at, and the size terminals come in.
CHECK_ROWS, DEFAULT_ROWS, COLUMNS = 25, 24, 80

# Default sixteen colours, for a terminal that does not answer OSC 4.
XTERM_16: tuple[RGB, ...] = (
    (0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
    (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255))


def _geometry(rows: int) -> str:
    return f"{COLUMNS}x{rows}+0+0"


def _sized(rows: Optional[int], option: Callable[[int], list[str]]) -> list[str]:
    """The options that give a window of `rows`; none for the default size."""
    return option(rows) if rows is not None else []


def _tmux_wrap(script: str, scratch: str, _env: Mapping[str, str]) -> Wrapped:
    # No configuration of ours: the system's, if it has one, and the status line.
    # The server's socket lies in the scratch directory, which goes with the session.
    socket_path = os.path.join(scratch, "tmux.socket")

    def stop() -> None:
        subprocess.run(["tmux", "-S", socket_path, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
    return Wrapped(["tmux", "-S", socket_path, "new-session", "sh " + script], stop)


def _screen_wrap(script: str, scratch: str, _env: Mapping[str, str], term: Optional[str] = None) -> Wrapped:
    # The system's /etc/screenrc as it comes; of a user's own, only the line
    # that skips the start-up message, which otherwise waits for a key (and
    # the terminal type, where the case is about that line).
    rc = os.path.join(scratch, "screenrc")
    with open(rc, "w") as f:
        f.write("startup_message off\n" + (f"term {term}\n" if term else ""))
    name = "huebench-" + os.path.basename(scratch)

    def stop() -> None:
        subprocess.run(["screen", "-S", name, "-X", "quit"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
    return Wrapped(["screen", "-c", rc, "-S", name, "sh", script], stop)


SBIN_PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"


def _ssh_wrap(script: str, scratch: str, env: Mapping[str, str]) -> Wrapped:
    """An sshd of our own on a free loopback port, for this session only; the
    terminal runs ssh to it, which carries TERM and nothing else across."""
    if os.geteuid() != 0:
        raise harness.Skip("the test's own sshd gives a session a terminal only when it runs as root: it must "
                           "hand the pty to the user and the group tty (as another user it ends the session)")

    def path(name: str) -> str:
        return os.path.join(scratch, name)
    for key in ("host_key", "client_key"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path(key)], check=True)
    shutil.copy(path("client_key.pub"), path("authorized_keys"))
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    with open(path("sshd_config"), "w") as f:
        f.write(f"Port {port}\nListenAddress 127.0.0.1\nHostKey {path('host_key')}\n"
                f"AuthorizedKeysFile {path('authorized_keys')}\nPidFile {path('sshd.pid')}\n"
                "StrictModes no\nUsePAM no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                "PermitRootLogin prohibit-password\nPrintMotd no\nPrintLastLog no\n")
    if os.geteuid() == 0:
        os.makedirs("/run/sshd", exist_ok=True)
    sshd = subprocess.Popen([shutil.which("sshd", path=SBIN_PATH), "-D", "-e", "-f", path("sshd_config")],
                            stdout=subprocess.DEVNULL, stderr=open(path("sshd.log"), "wb"), start_new_session=True)
    for _ in range(50):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                break
        if sshd.poll() is not None:
            break
        time.sleep(0.1)
    else:
        sshd.poll()
    if sshd.returncode is not None or sshd.poll() is not None:
        with open(path("sshd.log"), errors="replace") as log:
            said = log.read().strip()[-300:]
        raise harness.Skip(f"the test's sshd ended with status {sshd.returncode} before listening on port "
                           f"{port}: {said or 'it wrote nothing'}")

    def stop() -> None:
        if sshd.poll() is None:
            sshd.terminate()
            sshd.wait(5)
    # The far side gets the locale only when the near side had one: a plain
    # ssh session to a machine without LANG is the non-UTF-8 case.
    locale = [f"{k}={env[k]}" for k in ("LANG", "LC_ALL") if k in env]
    remote = " ".join(["env", f"SCRATCH={scratch}", f"HERE={env['HERE']}", f"HUEBENCH={env['HUEBENCH']}",
                       *locale, "sh", script])
    return Wrapped(["ssh", "-t", "-p", str(port), "-i", path("client_key"), "-o", "StrictHostKeyChecking=no",
                    "-o", f"UserKnownHostsFile={path('known_hosts')}", "-o", "LogLevel=ERROR",
                    f"{pwd.getpwuid(os.getuid()).pw_name}@127.0.0.1", remote], stop)


@dataclass(frozen=True)
class TerminalSpec:
    """One terminal in its default configuration."""
    name: str
    command: Callable[[Optional[int]], list[str]]   # starts a window of that many rows (None: its default size);
                                                    # the inner command follows
    version: tuple[str, ...]              # prints its version
    package: str                          # the Debian package it comes in
    shade: Literal["pattern", "blend"]    # both colours of ░ in each cell, or one mixed colour
    palette16: Optional[tuple[RGB, ...]] = None   # its sixteen colours, if it does not say them
    env: Mapping[str, str] = field(default_factory=dict)
    wrap: Optional[harness.Wrap] = None   # what the inner command runs in
    needs: tuple[str, ...] = ()           # other programs it needs
    needs_libraries: Mapping[str, str] = field(default_factory=dict)   # soname: package
    needs_focus: bool = False             # the keyboard focus given as a window manager would (else no modifiers)
    status_rows: int = 0                  # rows of its own below the program's (a status line)
    alternate_screen: bool = True
    alt_lost_without_locale: Optional[str] = None   # why Alt keys cannot arrive with LANG unset (noted, not failed)
    how: str = ""                         # how it is set up, for the table
    default_size: Optional[tuple[int, int]] = None   # rows, columns where it does not come at 80x24
    needs_utf8_locale: Optional[str] = None   # why it cannot start with LANG unset
    close_keys: bool = False              # its own forms of Alt+F4, Ctrl+F4 and Alt+Down are checked
    letters_after_lines: bool = False     # letters right after a line character checked by pixels (LANG unset)


def _xterm(rows: Optional[int], tn: Optional[str] = None) -> list[str]:
    return ["xterm"] + (["-tn", tn] if tn else []) + _sized(rows, lambda r: ["-geometry", _geometry(r)]) + ["-e"]


def _qt_version(program: str) -> tuple[str, ...]:
    # Without a display a Qt program says nothing of itself, but on this platform.
    return ("env", "QT_QPA_PLATFORM=offscreen", program, "--version")


def _qterminal_geometry(rows: int) -> list[str]:
    # Its size in pixels, as Qt takes it: cells of 10x20 under Xvfb, with
    # 20 columns and 100 rows of pixels around them (measured: 800x600 gives
    # 78x25, 1000x700 98x30).
    return ["-geometry", f"{COLUMNS * 10 + 20}x{rows * 20 + 100}+0+0"]


def _in_xterm(name: str, **spec: Any) -> TerminalSpec:
    """A wrapper in plain xterm."""
    return TerminalSpec(name=name, command=_xterm, palette16=XTERM_16, shade="pattern", **spec)


_SPECS = (
    TerminalSpec("xterm", command=_xterm, version=("xterm", "-version"), package="xterm", shade="pattern",
                 palette16=XTERM_16),
    TerminalSpec("xterm-256color", command=lambda rows: _xterm(rows, "xterm-256color"),
                 version=("xterm", "-version"), package="xterm", shade="pattern", palette16=XTERM_16,
                 how="TERM set with -tn, as some systems' xterm has it"),
    TerminalSpec("rxvt-unicode", command=lambda rows: ["urxvt", *_sized(rows, lambda r: ["-geometry", _geometry(r)]),
                                                       "-e"],
                 version=("urxvt", "-help"), package="rxvt-unicode", shade="pattern", close_keys=True,
                 letters_after_lines=True),
    TerminalSpec("st", command=lambda rows: ["st", "-g", _geometry(rows), "-e"], version=("st", "-v"),
                 package="stterm", shade="pattern"),
    TerminalSpec("mlterm", command=lambda rows: ["mlterm", "-g", _geometry(rows), "-e"],
                 version=("mlterm", "--version"), package="mlterm", shade="pattern"),
    TerminalSpec("xfce4-terminal", command=lambda rows: ["dbus-launch", "--exit-with-session", "xfce4-terminal",
                                                         "--disable-server", "--geometry", _geometry(rows), "-x"],
                 needs=("xfce4-terminal",), version=("xfce4-terminal", "--version"), package="xfce4-terminal",
                 shade="blend"),
    TerminalSpec("kitty", command=lambda rows: ["kitty", "-o", f"initial_window_width={COLUMNS}c",
                                                "-o", f"initial_window_height={rows}c",
                                                "-o", "remember_window_size=no"],
                 version=("kitty", "--version"), package="kitty", shade="pattern",
                 env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    TerminalSpec("alacritty", command=lambda rows: ["alacritty", "-o", f"window.dimensions.columns={COLUMNS}", "-o",
                                                    f"window.dimensions.lines={rows}", "-e"],
                 version=("alacritty", "--version"), package="alacritty",
                 needs_libraries={"libEGL.so.1": "libegl1"}, shade="blend",
                 env={"LIBGL_ALWAYS_SOFTWARE": "1"}, needs_focus=True),
    TerminalSpec("gnome-terminal", command=lambda rows: ["dbus-launch", "--exit-with-session", "gnome-terminal",
                                                         "--wait",
                                                         *_sized(rows, lambda r: ["--geometry", _geometry(r)]),
                                                         "--"],
                 needs=("dbus-launch", "gnome-terminal"), version=("gnome-terminal", "--version"),
                 package="gnome-terminal",
                 shade="blend",
                 needs_utf8_locale="gnome-terminal-server will not start without a UTF-8 locale (it ends with "
                                   "status 8, and the window never opens)"),
    TerminalSpec("konsole", command=lambda rows: ["dbus-launch", "--exit-with-session", "konsole", "--nofork",
                                                  *_sized(rows, lambda r: ["-p", f"TerminalColumns={COLUMNS}",
                                                                           "-p", f"TerminalRows={r}"]),
                                                  "-e"],
                 needs=("dbus-launch", "konsole"), version=_qt_version("konsole"), package="konsole",
                 shade="blend", default_size=(28, 110)),
    TerminalSpec("qterminal", command=lambda rows: ["dbus-launch", "--exit-with-session", "qterminal",
                                                    *_sized(rows, _qterminal_geometry), "-e"],
                 needs=("dbus-launch", "qterminal"), version=_qt_version("qterminal"), package="qterminal",
                 shade="pattern", default_size=(17, 58)),
    _in_xterm("tmux", version=("tmux", "-V"), package="tmux", wrap=_tmux_wrap, status_rows=1,
              how="in xterm, status line on",
              alt_lost_without_locale="tmux drops the 8-bit Meta byte xterm sends without a UTF-8 locale, "
                                      "before any program sees it"),
    _in_xterm("screen", version=("screen", "--version"), package="screen", wrap=_screen_wrap, alternate_screen=False,
              how="in xterm, the system's screenrc, no altscreen"),
    TerminalSpec("screen-256color", command=lambda rows: _xterm(rows, "xterm-256color"), palette16=XTERM_16,
                 shade="pattern", version=("screen", "--version"), package="screen",
                 wrap=lambda script, scratch, env: _screen_wrap(script, scratch, env, "screen-256color"),
                 alternate_screen=False,
                 how="in xterm -tn xterm-256color, `term screen-256color` in its screenrc, no altscreen"),
    _in_xterm("ssh", version=("ssh", "-V"), package="openssh-server", wrap=_ssh_wrap,
              needs=("sshd", "ssh-keygen"), how="in xterm, to an sshd of the test's own on loopback"),
)
TERMINALS: dict[str, TerminalSpec] = {spec.name: spec for spec in _SPECS}


@dataclass(frozen=True)
class Variant:
    """A set-up a terminal is tried in."""
    suffix: str    # of the case's name: NAME.SUFFIX
    rows: Optional[int]   # None: the terminal's own default size
    locale: bool   # a UTF-8 locale, or LANG unset


# A case is a terminal in one set-up: at the size the checks need with a
# UTF-8 locale, at its default size (80x24, or as it comes where that is
# another), and started with LANG unset.
MAIN = Variant("", CHECK_ROWS, True)
AT_80x24 = Variant("80x24", DEFAULT_ROWS, True)
AT_DEFAULT = Variant("default-size", None, True)
LANG_UNSET = Variant("LANG-unset", CHECK_ROWS, False)
DEFAULT_SIZE_SUFFIXES = (AT_80x24.suffix, AT_DEFAULT.suffix)


@dataclass(frozen=True)
class Case:
    terminal: TerminalSpec
    variant: Variant

    @property
    def name(self) -> str:
        return self.terminal.name + ("." + self.variant.suffix if self.variant.suffix else "")


def cases() -> list[Case]:
    """Every case, in table order: NAME, NAME.80x24 (or NAME.default-size), NAME.LANG-unset."""
    return [Case(spec, variant) for spec in _SPECS
            for variant in (MAIN, AT_DEFAULT if spec.default_size else AT_80x24, LANG_UNSET)]


def case(name: str) -> Case:
    found = next((c for c in cases() if c.name == name), None)
    if found is None:
        raise KeyError(f"no such case: {name}")
    return found


def version(spec: TerminalSpec) -> str:
    try:
        out = subprocess.run(list(spec.version), capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (out.stdout or out.stderr).strip().splitlines()
    found = re.search(r"(?:^|[\s(_v])(\d+(?:\.\d+)*[a-z]?\d*)", text[0]) if text else None
    return found.group(1) if found else "?"


def _has_library(soname: str) -> bool:
    try:
        out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return True  # cannot tell; let the start say
    return soname in out


def missing(spec: TerminalSpec) -> Optional[str]:
    """Why the terminal cannot be started here, or None."""
    for program in [spec.command(CHECK_ROWS)[0], spec.version[0], *spec.needs]:
        if not shutil.which(program, path=SBIN_PATH):
            return f"{program} is not installed (Debian package {spec.package})"
    for soname, package in spec.needs_libraries.items():
        if not _has_library(soname):
            return f"{soname} is not installed, which {spec.name} loads (Debian package {package})"
    return None
