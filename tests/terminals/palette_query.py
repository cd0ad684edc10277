"""Asks the terminal on /dev/tty for its colours (OSC 4) and prints
`index r g b` for each one it answers; DA1 marks the end of the answers."""
import os
import re
import select
import sys
import termios
import time
import tty

sys.dont_write_bytecode = True
import screen_checks  # noqa: E402

# The sixteen, and the 256-colour entries the program uses for its colours.
INDEXES = list(range(16)) + sorted({screen_checks.nearest256(c) for c in screen_checks.CGA})


def main() -> int:
    fd = os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY)
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        os.write(fd, "".join(f"\033]4;{i};?\033\\" for i in INDEXES).encode() + b"\033[c")
        answers = b""
        end = time.monotonic() + 2
        while time.monotonic() < end and not re.search(rb"\033\[\?[0-9;]*c", answers):
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                answers += os.read(fd, 4096)
    finally:
        termios.tcsetattr(fd, termios.TCSAFLUSH, saved)
        os.close(fd)
    for m in re.finditer(rb"\033\]4;(\d+);rgb:([0-9a-fA-F]+)/([0-9a-fA-F]+)/([0-9a-fA-F]+)", answers):
        channels = [round(int(h, 16) * 255 / (16 ** len(h) - 1)) for h in m.groups()[1:]]
        print(int(m.group(1)), *channels)
    return 0


if __name__ == "__main__":
    sys.exit(main())
