"""Runs huebench in a real terminal on its own Xvfb display, drives it with
XTEST input and reads its pixels back from xwd screenshots."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

import xwd_image

HERE = os.path.dirname(os.path.abspath(__file__))


class Skip(Exception):
    """The terminal cannot be tried on this machine."""


class Display:
    """An Xvfb server on the first free display number."""

    def __init__(self, size="1280x1024"):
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

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def env(self):
        env = dict(os.environ)
        for key in ("TMUX", "STY", "XTERM_VERSION", "VTE_VERSION", "KITTY_WINDOW_ID", "COLORTERM",
                    "ALACRITTY_SOCKET", "ALACRITTY_LOG", "WINDOWID", "TERM_PROGRAM"):
            env.pop(key, None)
        env.update(DISPLAY=self.name, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        return env

    def tool(self, *args):
        subprocess.run(list(args), env=self.env(), check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, path):
        with open(path, "wb") as out:
            subprocess.run(["xwd", "-root", "-silent"], env=self.env(), stdout=out, check=True, timeout=20)
        return xwd_image.read(path)

    def move(self, x, y):
        self.tool("xdotool", "mousemove", str(int(x)), str(int(y)))

    def keys(self, *names):
        self.tool("xdotool", "key", "--delay", "80", *names)

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.1)
        self.tool("xdotool", "click", "1")


def wait_for(predicate, timeout, step=0.2):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


# The script the terminal runs: the report, the palette, then the program,
# with the tty settings kept on either side so that a broken restore shows.
INNER_SCRIPT = r"""
cd "$SCRATCH"
export HOME="$SCRATCH" XDG_CONFIG_HOME="$SCRATCH/config"
printf '%s\n' "$TERM" > term
python3 "$HERE/palette_query.py" > palette 2> palette.err
"$HUEBENCH" --terminal > report 2> report.err
printf '\033[2J\033[H\033[41m%80s\033[0m\n' '' 
: > started
stty -g > stty.before
"$HUEBENCH"
echo $? > status
stty -g > stty.after
: > finished
sleep 600
"""


class Session:
    """One terminal window on a display, running the inner script."""

    def __init__(self, display, command, huebench, extra_env=None, wrap=None):
        self.display = display
        self.scratch = tempfile.mkdtemp(prefix="huebench-term-")
        script = os.path.join(self.scratch, "run.sh")
        with open(script, "w") as f:
            f.write(INNER_SCRIPT)
        env = display.env()
        env.update(SCRATCH=self.scratch, HERE=HERE, HUEBENCH=huebench)
        env.update(extra_env or {})
        self.cleanup = None
        inner = ["sh", script]
        if wrap is not None:
            inner = wrap(script, self.scratch, env)
            if isinstance(inner, tuple):
                inner, self.cleanup = inner
        self.log = open(os.path.join(self.scratch, "terminal.log"), "wb")
        self.proc = subprocess.Popen(command + inner, env=env, cwd=self.scratch, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read()
        except OSError:
            return None

    def wait_file(self, name, timeout):
        return wait_for(lambda: os.path.exists(self.path(name)) or self.proc.poll() is not None, timeout) \
            and os.path.exists(self.path(name))

    def output(self):
        self.log.flush()
        with open(self.path("terminal.log"), "rb") as f:
            return f.read().decode(errors="replace")[-2000:]

    def close(self, keep=False):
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
        if self.cleanup:
            self.cleanup()
        if not keep:
            shutil.rmtree(self.scratch, ignore_errors=True)


def parse_report(text):
    """`huebench --terminal` lines as a dict: the key before the first colon."""
    report = {}
    for line in (text or "").splitlines():
        key, sep, value = line.partition(":")
        if sep:
            report[key.strip()] = value.strip()
    return report
