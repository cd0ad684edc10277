#!/usr/bin/env python3
"""A power cut at every point a save's disk could stop, on ext4 in a guest.

Each scenario saves the settings onto an ext4 file system of its own, on a
virtual disk under the kernel's dm-log-writes target, which logs every write
in the order it reached the disk and every flush. Afterwards the log is
replayed, flush by flush, onto a copy of the disk as it was before logging
began: the disk as a power cut right after that flush (or FUA write) would
have left it. Each such disk is copied once more and mounted, as the next
boot would mount it (the journal replayed), and the settings file is read:

  replaced         the old file or the new one, byte for byte
  rewritten in place (the file has a second name)
                   the old settings or the new ones, as the program reads
                   them, under both names
  new              no file, or the new one byte for byte

and never a missing, empty or unreadable file where there was one.

    powercut.py --short --tools DIR --work DIR   the points of each save (make test)
    powercut.py --tools DIR --work DIR           every point of every log, more scenarios (make powercut)

DIR for --tools holds replay_log and settings_tool (the build's
tests/powercut/). Ends with 77, saying why, where the guest cannot run.
"""
from __future__ import annotations

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "guest"))
import guest  # noqa: E402

SKIPPED = 77
DISK_MB = 16
LOG_MB = 48
MODULES = ["virtio_pci", "virtio_blk", "ext4", "crc32c_generic", "dm_mod", "dm_log_writes"]

# Longer than the new settings, so that a rewrite in place cut before its
# truncation leaves old bytes behind the new text.
OLD = [112, 107, 118, 127, 106, 115, 115, 103, 101, 108, 101, 115, 115, 115, 113, 115, 114, 1000, 10, 117, 1000]
NEW = [1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0, 7, 1]


def file_bytes(values: list[int]) -> bytes:
    """The file a save of `values` writes: sign or space, digits, space, CR LF."""
    return b"".join((b"-" if v < 0 else b" ") + str(abs(v)).encode() + b" \r\n" for v in values)


@dataclass
class Scenario:
    name: str
    kind: str              # "replaced", "in-place" or "new"
    file: str = "settings.ini"
    mount_options: str = ""
    save_options: str = ""

    @property
    def old(self) -> bytes | None:
        return None if self.kind == "new" else file_bytes(OLD)


# The journal committed between a rewrite's steps, as its timer may: on
# data=writeback this once left the old text cut short.
COMMIT_BETWEEN = Scenario("in-place-commit-between-writeback", "in-place", mount_options="data=writeback",
                          save_options="--commit-after-truncate")
SHORT = [
    Scenario("replaced", "replaced"),
    Scenario("in-place", "in-place"),
    Scenario("new", "new"),
    COMMIT_BETWEEN,
]
FULL = SHORT[:-1] + [
    # A name of 255 bytes: its temporary file has the shortened name.
    Scenario("replaced-long-name", "replaced", file="s" * 251 + ".ini"),
    Scenario("in-place-long-name", "in-place", file="s" * 251 + ".ini"),
    # Without data=ordered nothing orders file data before the metadata.
    Scenario("replaced-writeback", "replaced", mount_options="data=writeback"),
    Scenario("in-place-writeback", "in-place", mount_options="data=writeback"),
    Scenario("in-place-commit-between", "in-place", save_options="--commit-after-truncate"),
    COMMIT_BETWEEN,
]


class Failure(Exception):
    pass


class Run:
    def __init__(self, vm: guest.Guest, scenarios: list[Scenario]):
        self.vm = vm
        self.scenarios = scenarios
        self.disks = {}
        for line in vm.run("for d in /sys/block/vd*; do echo ${d##*/} $(cat $d/serial); done").split("\n"):
            if line.strip():
                dev, serial = line.split()
                self.disks[serial] = "/dev/" + dev
        vm.run("mkdir -p /mnt/check")

    def disk(self, serial: str) -> str:
        if serial not in self.disks:
            raise Failure(f"the guest has no disk {serial}: {self.disks}")
        return self.disks[serial]

    def save(self, s: Scenario, index: int) -> None:
        """The scenario's saves with every write logged; the old file and the
        second name are made before the mark where the save begins."""
        vm, data, log = self.vm, self.disk(f"data{index}"), self.disk(f"log{index}")
        name = f"lw{index}"
        size = vm.run(f"cat /sys/block/{data[5:]}/size").strip()
        vm.run(f"dmsetup --noudevsync create {name} --table '0 {size} log-writes {data} {log}'")
        dm = "/dev/" + vm.run(f"for d in /sys/block/dm-*; do [ $(cat $d/dm/name) = {name} ] && echo ${{d##*/}}; done").strip()
        options = f"-o {s.mount_options}" if s.mount_options else ""
        target = f"/mnt/{name}/{s.file}"
        vm.run(f"mkdir -p /mnt/{name} && mount -t ext4 {options} {dm} /mnt/{name}")
        if s.old is not None:
            vm.run(f"settings_tool save {shlex.quote(target)} {' '.join(map(str, OLD))}")
        if s.kind == "in-place":
            vm.run(f"ln {shlex.quote(target)} /mnt/{name}/second")
        vm.run("sync")
        vm.run(f"dmsetup message {name} 0 mark save-begins")
        vm.run(f"settings_tool save {s.save_options} {shlex.quote(target)} {' '.join(map(str, NEW))}")
        vm.run(f"dmsetup message {name} 0 mark save-ends")
        vm.run(f"umount /mnt/{name} && dmsetup --noudevsync remove {name}")

    def entries(self, index: int) -> list[tuple[int, str, str]]:
        out = self.vm.run(f"replay_log list {self.disk(f'log{index}')}", timeout=60)
        rows = []
        for line in out.split("\n"):
            parts = line.split()
            if len(parts) == 5:
                rows.append((int(parts[0]), parts[1], parts[4]))
        return rows

    def points(self, index: int, short: bool) -> tuple[list[int], int, int]:
        """The number of entries applied at each point: after each flush or
        FUA write (only those of the save where short, and else just before
        each too) and at the save's marks; and where the save begins and
        ends, counted alike."""
        rows = self.entries(index)
        marks = {mark: i for i, _flags, mark in rows if mark != "-"}
        begin, end = marks["save-begins"], marks["save-ends"]
        first, last = (begin, end) if short else (0, len(rows))
        flushes = [i for i, flags, _m in rows[first:last] if "flush" in flags or "fua" in flags]
        points = {begin, end} | {i + 1 for i in flushes}
        if not short:
            # And just before each: every write it waited for on the disk, the
            # flush itself (a journal's commit block, say) not.
            points |= set(flushes)
        return sorted(p for p in points if first <= p <= last), begin, end

    def read_point(self, s: Scenario, index: int) -> dict[str, bytes | str | None]:
        """The settings file's bytes and what the program reads from it, for
        each name it has, on a copy of the replayed disk mounted afresh."""
        vm = self.vm
        vm.run(f"dd if={self.disk(f'base{index}')} of={self.disk('check')} bs=1M 2>/dev/null")
        seen: dict[str, bytes | str | None] = {}
        mounted = vm.run(f"mount -t ext4 {self.disk('check')} /mnt/check 2>&1; echo $?", timeout=60).strip().split("\n")
        if mounted[-1].strip() != "0":
            seen["mount"] = " ".join(mounted[:-1]).strip()
            return seen
        try:
            names = [s.file] + (["second"] if s.kind == "in-place" else [])
            for n in names:
                path = shlex.quote(f"/mnt/check/{n}")
                if not vm.succeeds(f"test -e {path}"):
                    seen[n] = None
                    continue
                seen[n] = vm.read_file(path)
                seen[n + " read"] = vm.run(f"settings_tool read {path}", check=False).strip()
            # A temporary file a cut save left is removed by the next save, not here.
        finally:
            vm.run("umount /mnt/check")
        return seen

    @staticmethod
    def state(s: Scenario, seen: dict) -> str:
        """What a point left: "old", "new", "none", "unmountable" or "other";
        in place, what the program reads under both names."""
        if "mount" in seen:
            return "unmountable"
        content = seen.get(s.file)
        if content is None:
            return "none"
        if s.kind != "in-place":
            return "old" if content == file_bytes(OLD) else "new" if content == file_bytes(NEW) else "other"
        reads = {" ".join(map(str, OLD)): "old", " ".join(map(str, NEW)): "new"}
        states = {reads.get(seen.get(n + " read") or "", "other") for n in (s.file, "second") if n in seen}
        if len(states) != 1 or "other" in states or seen.get("second") is None:
            return "other"
        # The new text with old bytes behind it, which no read reaches.
        return states.pop() + ("" if content in (file_bytes(OLD), file_bytes(NEW)) else " (old bytes behind it)")

    @staticmethod
    def allowed(s: Scenario, phase: str) -> set[str]:
        """What may be left before the save began (while the old file and its
        second name were made), while it ran, and once it had returned."""
        if phase == "after":
            return {"new", "new (old bytes behind it)"}
        if phase == "before":
            return {"none", "old", "other"} if s.kind == "in-place" else {"none", "old"}
        if s.kind == "new":
            return {"none", "new"}
        return {"old", "new", "new (old bytes behind it)"}

    def check(self, s: Scenario, index: int, short: bool) -> tuple[list[str], list[str]]:
        points, begin, end = self.points(index, short)
        applied = 0
        states, failures = [], []
        for p in points:
            self.vm.run(f"replay_log apply {self.disk(f'log{index}')} {self.disk(f'base{index}')} {applied} {p}",
                        timeout=120)
            applied = p
            seen = self.read_point(s, index)
            state = self.state(s, seen)
            phase = "before" if p < begin else "during" if p < end else "after"
            states.append(f"{p}:{state}")
            if state not in self.allowed(s, phase):
                shown = {k: v for k, v in seen.items() if v is not None}
                failures.append(f"{s.name}, cut after {p} entries ({phase} the save): {state}: {shown!r}")
        return states, failures


def make_disks(work: str, scenarios: list[Scenario]) -> list[str]:
    """Each scenario's empty ext4 disk, its copy to replay onto, its log; one
    disk to mount the copies on. Returns QEMU's arguments for them."""
    mkfs = guest.need("mkfs.ext4", "e2fsprogs")
    args = []

    def blank(path: str, mb: int) -> str:
        with open(path, "wb") as f:
            f.truncate(mb << 20)
        return path

    def drive(path: str, serial: str) -> None:
        args.extend(["-drive", f"file={path},if=none,format=raw,id={serial},cache=unsafe",
                     "-device", f"virtio-blk-pci,drive={serial},serial={serial}"])
    for i, _s in enumerate(scenarios):
        data, base = blank(os.path.join(work, f"data{i}.img"), DISK_MB), os.path.join(work, f"base{i}.img")
        # Inode tables written now, not by a thread of the kernel's while the log runs.
        subprocess.run([mkfs, "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0,nodiscard", data], check=True)
        shutil.copyfile(data, base)
        drive(data, f"data{i}")
        drive(base, f"base{i}")
        drive(blank(os.path.join(work, f"log{i}.img"), LOG_MB), f"log{i}")
    drive(blank(os.path.join(work, "check.img"), DISK_MB), "check")
    return args


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--short", action="store_true", help="only the points of each save")
    parser.add_argument("--tools", required=True, help="where replay_log and settings_tool are")
    parser.add_argument("--work", required=True, help="a directory for the disks and the guest's logs")
    parser.add_argument("--cache", help="where the kernel's package is kept between runs (the console test's too)",
                        default=os.environ.get("HUEBENCH_GUEST_CACHE", os.path.expanduser("~/.cache/huebench/guest")))
    args = parser.parse_args()
    scenarios = SHORT if args.short else FULL
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    started = time.monotonic()
    try:
        kernel = guest.Kernel.fetch(args.cache)
        image = guest.Initramfs(kernel, modules=MODULES)
        image.add_binary(guest.need("dmsetup", "dmsetup"), "/bin/dmsetup")
        for tool in ("replay_log", "settings_tool"):
            image.add_binary(os.path.join(args.tools, tool), "/bin/" + tool)
        disks = make_disks(args.work, scenarios)
        with guest.Guest(kernel, image.write(os.path.join(args.work, "initrd.gz")), args.work,
                         qemu_args=disks, memory_mb=512) as vm:
            run = Run(vm, scenarios)
            for i, s in enumerate(scenarios):
                run.save(s, i)
            checked, failures = 0, []
            for i, s in enumerate(scenarios):
                with open(os.path.join(args.work, f"log{i}.txt"), "w") as f:
                    f.write("\n".join(" ".join(map(str, e)) for e in run.entries(i)) + "\n")
                states, wrong = run.check(s, i, args.short)
                print(f"{s.name}: {len(states)} points, {len(wrong)} wrong; after entry: {' '.join(states)}",
                      flush=True)
                checked += len(states)
                failures += wrong
    except guest.Skip as e:
        print(f"skipped: {e}")
        return SKIPPED
    spent = time.monotonic() - started
    for f in failures:
        print("FAILED: " + f)
    print(f"{checked} points in {len(scenarios)} scenarios, {len(failures)} wrong, {spent:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
