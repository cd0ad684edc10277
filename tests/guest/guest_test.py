#!/usr/bin/env python3
"""The guest kit's command line to the guest, on a guest of busybox alone.

  guest_test.py --cache DIR [--work DIR]
      exit 0, 1 on a fault, 77 if the guest cannot run here

A command must run as sent, whatever else happens in the guest meanwhile:
the console test reads every result through it.
"""
from __future__ import annotations

import argparse
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # keep the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest  # noqa: E402

SKIPPED = 77
ENDED = "@@job-ended"

# A background job ends, signalling the guest's shell, while it holds this
# much of the next line (the rest comes once the job has gone).
SPLITS = [("before the line", 0), ("after its first byte", 1), ("in its middle", 9)]
LINE = "echo one two three"


def job_ends_while_reading(vm: guest.Guest, split: int) -> str:
    """What the line printed; its first `split` bytes sent before the job ended."""
    before = vm.kernel_log_tail(1000).count(ENDED)
    vm.run(f"(sleep 0.3; echo {ENDED} >/dev/ttyS0) </dev/null >/dev/null 2>&1 &")
    # Through the control socket itself, as run() would send the line.
    vm._control.sendall(LINE[:split].encode())
    deadline = time.monotonic() + 30
    while vm.kernel_log_tail(1000).count(ENDED) == before:
        if time.monotonic() > deadline:
            raise guest.GuestError("the background job did not end")
        time.sleep(0.1)
    time.sleep(0.5)   # the job's exit follows its last line in the log
    vm._control.sendall(LINE[split:].encode() + b"\n")
    got = vm._read_control_until(b"\n" + guest.DONE.encode(), 30) + vm._read_control_until(b"\n", 5)
    return got.decode(errors="replace").rpartition("\n" + guest.DONE)[0].strip()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", required=True, help="where the kernel's package is kept between runs")
    parser.add_argument("--work", help="where the boot's files go (a temporary folder without)")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="huebench-guest-")
    os.makedirs(work, exist_ok=True)
    faults = []
    try:
        kernel = guest.Kernel.fetch(os.path.abspath(args.cache))
        initrd = guest.Initramfs(kernel).write(os.path.join(work, "initrd.gz"))
        with guest.Guest(kernel, initrd, work) as vm:
            for name, split in SPLITS:
                said = job_ends_while_reading(vm, split)
                if said != "one two three":
                    faults.append(f"a job ending {name} ({split} bytes read): {LINE!r} printed {said!r}")
            # Every byte value through a file and back.
            data = bytes(range(256)) * 3
            vm.write_file("/tmp/bytes", data)
            if vm.read_file("/tmp/bytes") != data:
                faults.append("a file of every byte value came back changed")
            if vm.run("echo $((6 * 7))").strip() != "42":
                faults.append("a command after them did not answer as itself")
    except guest.Skip as e:
        print(f"skipped: {e}")
        return SKIPPED
    except guest.GuestError as e:
        faults.append(f"{type(e).__name__}: {e}")
    for f in faults:
        print("FAILED:", f)
    if not faults:
        print(f"ok: a line whole with a job ending {', '.join(n for n, _ in SPLITS)}; every byte value "
              f"through a file")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
