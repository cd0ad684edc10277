"""The terminals the program is tried in: how to start each one at 80x25,
how to ask its version, and how it draws the shade of the desktop."""
import os
import pwd
import re
import shutil
import socket
import subprocess
import time

import harness

GEOMETRY = "80x25+0+0"

# Default sixteen colours, for a terminal that does not answer OSC 4.
XTERM_16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
            (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def _tmux_wrap(script, scratch, _env):
    conf = os.path.join(scratch, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\nset -g default-terminal tmux-256color\n")
    return ["tmux", "-L", "huebench-" + os.path.basename(scratch), "-f", conf, "new-session", "sh " + script]


def _screen_wrap(script, scratch, _env):
    rc = os.path.join(scratch, "screenrc")
    with open(rc, "w") as f:
        f.write("startup_message off\naltscreen on\nterm screen-256color\n")
    return ["screen", "-c", rc, "-S", "huebench-" + os.path.basename(scratch), "sh", script]


SBIN_PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"


def _ssh_wrap(script, scratch, env):
    """An sshd of our own on a free loopback port, for this session only; the
    terminal runs ssh to it, which carries TERM and nothing else across."""
    def path(name):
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
        time.sleep(0.1)
    else:
        # The port may have been taken meanwhile, or sshd refused to start.
        sshd.terminate()
        sshd.wait(5)
        with open(path("sshd.log"), errors="replace") as log:
            raise harness.Skip(f"the test's sshd did not listen on port {port}: {log.read().strip()[-300:]!r}")

    def stop():
        sshd.terminate()
        sshd.wait(5)
    remote = " ".join(["env", f"SCRATCH={scratch}", f"HERE={env['HERE']}", f"HUEBENCH={env['HUEBENCH']}", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                       "sh", script])
    return ["ssh", "-t", "-p", str(port), "-i", path("client_key"), "-o", "StrictHostKeyChecking=no",
            "-o", f"UserKnownHostsFile={path('known_hosts')}", "-o", "LogLevel=ERROR",
            f"{pwd.getpwuid(os.getuid()).pw_name}@127.0.0.1", remote], stop


def _xterm(tn):
    return ["xterm", "-tn", tn, "-geometry", GEOMETRY, "-e"]


def _in_xterm(**spec):
    return dict(command=_xterm("xterm-256color"), palette16=XTERM_16, shade="pattern", **spec)


# name: start command (the inner command follows), version command, package,
# shade ("pattern": both colours of ░ in each cell; "blend": one mixed colour),
# and optionally: the sixteen colours if it does not say them, the extra
# environment, a wrapper of the inner command, other programs it needs.
TERMINALS = {
    "xterm": dict(command=_xterm("xterm"), version=["xterm", "-version"], package="xterm", shade="pattern",
                  palette16=XTERM_16),
    "xterm-256color": _in_xterm(version=["xterm", "-version"], package="xterm"),
    "rxvt-unicode": dict(command=["urxvt", "-geometry", GEOMETRY, "-e"], version=["urxvt", "-help"],
                         package="rxvt-unicode", shade="pattern"),
    "st": dict(command=["st", "-g", GEOMETRY, "-e"], version=["st", "-v"], package="stterm", shade="pattern"),
    "mlterm": dict(command=["mlterm", "-g", GEOMETRY, "-e"], version=["mlterm", "--version"], package="mlterm",
                   shade="pattern"),
    "xfce4-terminal": dict(command=["dbus-launch", "--exit-with-session", "xfce4-terminal", "--disable-server",
                                    "--geometry", GEOMETRY, "-x"], needs=["xfce4-terminal"],
                           version=["xfce4-terminal", "--version"], package="xfce4-terminal", shade="blend"),
    "kitty": dict(command=["kitty", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                           "-o", "remember_window_size=no", "-o", "placement_strategy=top-left"],
                  version=["kitty", "--version"], package="kitty", shade="pattern",
                  env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    "alacritty": dict(command=["alacritty", "-o", "window.dimensions.columns=80", "-o",
                               "window.dimensions.lines=25", "-e"],
                      version=["alacritty", "--version"], package="alacritty", shade="blend",
                      env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    "tmux": _in_xterm(version=["tmux", "-V"], package="tmux", wrap=_tmux_wrap, how="in xterm, status line off"),
    "screen": _in_xterm(version=["screen", "--version"], package="screen", wrap=_screen_wrap,
                        how="in xterm, altscreen on"),
    "ssh": _in_xterm(version=["ssh", "-V"], package="openssh-server", wrap=_ssh_wrap,
                     needs=["sshd", "ssh-keygen"], how="in xterm, to an sshd of the test's own on loopback"),
}


def version(name):
    spec = TERMINALS[name]
    try:
        out = subprocess.run(spec["version"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (out.stdout or out.stderr).strip().splitlines()
    found = re.search(r"(?:^|[\s(_v])(\d+(?:\.\d+)*[a-z]?\d*)", text[0]) if text else None
    return found.group(1) if found else "?"


def missing(name):
    """Why the terminal cannot be started here, or None."""
    spec = TERMINALS[name]
    for program in [spec["command"][0], spec["version"][0]] + spec.get("needs", []):
        if not shutil.which(program, path=SBIN_PATH):
            return f"{program} is not installed (Debian package {spec['package']})"
    return None
