"""The terminals the program is tried in: how to start each one at 80x25,
how to ask its version, and how it draws the shade of the desktop."""
import os
import shutil
import subprocess

GEOMETRY = "80x25+0+0"

# Default sixteen colours, for a terminal that does not answer OSC 4.
XTERM_16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
            (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def _tmux_wrap(script, scratch):
    conf = os.path.join(scratch, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\nset -g default-terminal tmux-256color\n")
    return ["tmux", "-L", "huebench-" + os.path.basename(scratch), "-f", conf, "new-session", "sh " + script]


def _screen_wrap(script, scratch):
    rc = os.path.join(scratch, "screenrc")
    with open(rc, "w") as f:
        f.write("startup_message off\naltscreen on\nterm screen-256color\n")
    return ["screen", "-c", rc, "-S", "huebench-" + os.path.basename(scratch), "sh", script]


def _xterm(tn):
    return ["xterm", "-tn", tn, "-geometry", GEOMETRY, "-e"]


# name: start command (the inner command follows), version command, package,
# shade ("pattern": both colours of ░ in each cell; "blend": one mixed colour),
# extra environment, wrapper of the inner command.
TERMINALS = {
    "xterm": dict(command=_xterm("xterm"), version=["xterm", "-version"], package="xterm", shade="pattern"),
    "xterm-256color": dict(command=_xterm("xterm-256color"), version=["xterm", "-version"], package="xterm",
                           shade="pattern"),
    "rxvt-unicode": dict(command=["urxvt", "-geometry", GEOMETRY, "-e"], version=["urxvt", "-help"],
                         package="rxvt-unicode", shade="pattern"),
    "st": dict(command=["st", "-g", GEOMETRY, "-e"], version=["st", "-v"], package="stterm", shade="pattern"),
    "mlterm": dict(command=["mlterm", "-g", GEOMETRY, "-e"], version=["mlterm", "--version"], package="mlterm",
                   shade="pattern"),
    "xfce4-terminal": dict(command=["dbus-launch", "--exit-with-session", "xfce4-terminal", "--disable-server",
                                    "--geometry", GEOMETRY, "-x"],
                           version=["xfce4-terminal", "--version"], package="xfce4-terminal", shade="blend"),
    "kitty": dict(command=["kitty", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                           "-o", "remember_window_size=no", "-o", "placement_strategy=top-left"],
                  version=["kitty", "--version"], package="kitty", shade="pattern",
                  env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    "alacritty": dict(command=["alacritty", "-o", "window.dimensions.columns=80", "-o",
                               "window.dimensions.lines=25", "-e"],
                      version=["alacritty", "--version"], package="alacritty", shade="blend",
                      env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    "tmux": dict(command=_xterm("xterm-256color"), version=["tmux", "-V"], package="tmux", shade="pattern",
                 wrap=_tmux_wrap, how="tmux 3.3a in xterm (TERM=xterm-256color outside)"),
    "screen": dict(command=_xterm("xterm-256color"), version=["screen", "--version"], package="screen",
                   shade="pattern", wrap=_screen_wrap, how="GNU screen with altscreen on, in xterm (TERM=xterm-256color outside)"),
}


def version(name):
    spec = TERMINALS[name]
    try:
        out = subprocess.run(spec["version"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (out.stdout or out.stderr).strip().splitlines()
    return text[0].strip() if text else "?"


def missing(name):
    """Why the terminal cannot be started here, or None."""
    spec = TERMINALS[name]
    for program in [spec["command"][0], spec["version"][0]] + (["dbus-launch"] if "dbus" in spec["command"][0]
                                                                 else []):
        if not shutil.which(program):
            return f"{program} is not installed (Debian package {spec['package']})"
    return None
