"""A Linux guest under QEMU's software emulation, for tests on a real console.

    import guest
    kernel = guest.Kernel.fetch(cache_dir)                  # Debian's kernel image, unpacked once
    image = guest.Initramfs(kernel, modules=["psmouse"])    # busybox, those modules and what they need
    image.add_binary("/usr/sbin/gpm")                        # with the libraries ldd names
    image.add_library("libgpm.so.2")                         # one a binary opens at run time
    image.add_terminfo("linux")
    image.add_file("/etc/thing", b"text", mode=0o644)
    image.add_init_script("...")                             # run by the guest's init before it serves
    with guest.Guest(kernel, image.write(path), work_dir, append="vga=normal") as vm:
        vm.run("echo hello")                                 # a shell command's output (and status)
        vm.wait_for("test -e /dev/input/mouse0")             # until a command succeeds
        vm.sendkey("shift-tab")                              # QEMU's monitor: keys and the PS/2 mouse
        vm.mouse_move(-5, 3); vm.mouse_button(1); vm.mouse_wheel(-1)
        screen = vm.screen(1)                                # /dev/vcsa1 and /dev/vcsu1: every cell

A disk is QEMU's business: qemu_args=["-drive", "file=disk.img,if=virtio,format=raw"]
with modules=["virtio_pci", "virtio_blk", "ext4"] (an alias such as crypto-crc32c, and
what a module asks for when it runs, its soft dependencies, come along).

The guest's init mounts /proc, /sys and devtmpfs, loads the modules in the
order of their dependencies, runs the caller's script, then serves shell
commands on the second serial port (the first one carries the kernel's log,
kept in work_dir/kernel.log). Nothing needs /dev/kvm: Debian's kernel boots
to the first command in five to ten seconds under TCG. Start guests from
processes, not threads: QEMU ends with the thread that started it.

What cannot work here raises Skip with the reason: no QEMU, no busybox, no
Debian package lists to find the kernel in.
"""
from __future__ import annotations

import ctypes
import fcntl
import gzip
import io
import os
import re
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import time
from dataclasses import dataclass
from typing import Iterable, Optional

READY = "@@guest-ready"
DONE = "@@done"


class Skip(Exception):
    """The guest cannot run on this machine; the message says why."""


class GuestError(Exception):
    """The guest ran and did something unexpected."""


class CommandFailed(GuestError):
    """A command in the guest ended with a status other than 0."""


# Where a program is looked for: a user's PATH often lacks the sbin folders.
SEARCH_PATH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"


def need(program: str, package: str) -> str:
    """A host program's path, or Skip naming its package."""
    path = shutil.which(program, path=SEARCH_PATH)
    if not path:
        raise Skip(f"{program} is not installed (Debian package {package}; tools/install-deps test)")
    return path


# ---------------------------------------------------------------------------
# The kernel image

@dataclass
class Kernel:
    version: str        # e.g. 6.1.0-60-amd64
    root: str           # where the package is unpacked

    @property
    def vmlinuz(self) -> str:
        return os.path.join(self.root, "boot", "vmlinuz-" + self.version)

    @property
    def modules_dir(self) -> str:
        # Debian 12 ships the modules under /lib; later releases under /usr/lib.
        for base in ("lib", "usr/lib"):
            path = os.path.join(self.root, base, "modules", self.version)
            if os.path.isdir(path):
                return path
        raise GuestError(f"no modules for {self.version} under {self.root}")

    def config(self, option: str) -> Optional[str]:
        """A CONFIG_ option's value in the kernel's build configuration."""
        with open(os.path.join(self.root, "boot", "config-" + self.version)) as f:
            for line in f:
                if line.startswith(option + "="):
                    return line.split("=", 1)[1].strip()
        return None

    @staticmethod
    def default_package() -> str:
        """The versioned image the running Debian's linux-image-amd64 points at."""
        need("apt-cache", "apt")
        out = subprocess.run(["apt-cache", "depends", "linux-image-amd64"], capture_output=True, text=True)
        found = re.findall(r"Depends:\s*(linux-image-\S+)", out.stdout)
        if out.returncode != 0 or not found:
            raise Skip("apt-cache knows no linux-image-amd64 (run apt-get update first): "
                       + (out.stderr.strip() or out.stdout.strip()))
        return found[0]

    @classmethod
    def fetch(cls, cache_dir: str, package: Optional[str] = None) -> "Kernel":
        """Downloads the kernel's package with apt (which checks it against the
        signed archive) and unpacks it into cache_dir once; nothing is installed."""
        package = package or os.environ.get("HUEBENCH_GUEST_KERNEL") or cls.default_package()
        version = package[len("linux-image-"):] if package.startswith("linux-image-") else package
        root = os.path.join(cache_dir, package)
        kernel = cls(version, root)
        os.makedirs(cache_dir, exist_ok=True)
        # Tests that boot at the same time share one download.
        with open(os.path.join(cache_dir, ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(root, ".unpacked")):
                cls._unpack(package, cache_dir, root)
        return kernel

    @staticmethod
    def _unpack(package: str, cache_dir: str, root: str) -> None:
        with tempfile.TemporaryDirectory(dir=cache_dir) as scratch:
            # apt's download user may not write here; the file's hash is checked all the same.
            os.chmod(scratch, 0o777)
            got = subprocess.run(["apt-get", "download", package], cwd=scratch, capture_output=True, text=True)
            debs = [n for n in os.listdir(scratch) if n.endswith(".deb")]
            if got.returncode != 0 or not debs:
                raise Skip(f"apt-get download {package} failed: {got.stderr.strip()[-300:]}")
            unpacked = os.path.join(scratch, "root")
            subprocess.run(["dpkg-deb", "-x", os.path.join(scratch, debs[0]), unpacked], check=True)
            shutil.rmtree(root, ignore_errors=True)
            os.rename(unpacked, root)
        open(os.path.join(root, ".unpacked"), "w").close()


def _modinfo(path: str) -> dict[str, list[str]]:
    """The key=value strings of a module's .modinfo section."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        raise GuestError(f"{path} is not a 64-bit ELF module")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)

    def section(i: int) -> tuple[int, int, int]:
        name, _type, _flags, _addr, offset, size = struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
        return name, offset, size
    _n, names_at, _s = section(shstrndx)
    info: dict[str, list[str]] = {}
    for i in range(shnum):
        name, offset, size = section(i)
        if data[names_at + name:data.index(b"\0", names_at + name)] == b".modinfo":
            for entry in data[offset:offset + size].split(b"\0"):
                if b"=" in entry:
                    key, value = entry.decode(errors="replace").split("=", 1)
                    info.setdefault(key, []).append(value)
    return info


def _key(name: str) -> str:
    return name.replace("-", "_")


def _aliases(kernel: Kernel, by_name: dict[str, str]) -> dict[str, str]:
    """Each plain alias (crypto-crc32c, fs-ext4) and the module that has it,
    read from every module once and kept beside them."""
    index = os.path.join(kernel.root, ".aliases")
    if os.path.exists(index):
        with open(index) as f:
            return dict(line.split() for line in f if line.strip())
    found: dict[str, str] = {}
    for key in sorted(by_name):
        for alias in _modinfo(by_name[key]).get("alias", []):
            if not any(c in alias for c in "*?[: "):
                found.setdefault(_key(alias), key)
    with open(index + ".new", "w") as f:
        f.writelines(f"{a} {k}\n" for a, k in found.items())
    os.rename(index + ".new", index)
    return found


def modules_in_load_order(kernel: Kernel, names: Iterable[str]) -> list[str]:
    """The .ko files of the named modules (or aliases) and of everything they
    depend on, hard or soft (ext4 asks for crc32c when it mounts), each after
    what it needs. Built-in ones are left out."""
    top = kernel.modules_dir
    by_name: dict[str, str] = {}
    for dirpath, _dirs, files in os.walk(os.path.join(top, "kernel")):
        for f in files:
            if f.endswith(".ko"):
                by_name[_key(f[:-3])] = os.path.join(dirpath, f)
    builtin = set()
    with open(os.path.join(top, "modules.builtin")) as f:
        for line in f:
            builtin.add(_key(os.path.basename(line.strip())[:-3]))
    aliases: Optional[dict[str, str]] = None
    ordered: list[str] = []
    seen: set[str] = set()

    def visit(name: str) -> None:
        nonlocal aliases
        key = _key(name)
        if key not in by_name and key not in builtin:
            aliases = aliases if aliases is not None else _aliases(kernel, by_name)
            if key not in aliases:
                raise GuestError(f"kernel {kernel.version} has no module {name}")
            key = aliases[key]
        if key in seen or key in builtin:
            return
        seen.add(key)
        info = _modinfo(by_name[key])
        soft = " ".join(info.get("softdep", [])).split()
        pre = soft[soft.index("pre:") + 1:] if "pre:" in soft else []
        post = soft[soft.index("post:") + 1:] if "post:" in soft else []
        pre = pre[:pre.index("post:")] if "post:" in pre else pre
        for dep in filter(None, ",".join(info.get("depends", [])).split(",")):
            visit(dep)
        for dep in pre:
            visit(dep)
        ordered.append(by_name[key])
        for dep in post:
            visit(dep)
    for name in names:
        visit(name)
    return ordered


# ---------------------------------------------------------------------------
# The initramfs

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
mkdir -p /proc /sys /dev /tmp /run /var && ln -s /run /var/run
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts && mount -t devpts devpts /dev/pts
for m in $(cat /etc/guest-modules); do insmod "$m" || echo "insmod $m failed" >/dev/ttyS0; done
[ -x /etc/guest-init ] && . /etc/guest-init
# The second serial port serves commands, one a line; each answer ends with
# a line of its own carrying the command's status and the length of the line
# read. The line is read in a subshell: this shell's own read, cut short by a
# signal (SIGCHLD as a background job ends), starts the line afresh and drops
# what it had read of it; the subshell has no children to signal it.
stty -F /dev/ttyS1 raw -echo
exec </dev/ttyS1 >/dev/ttyS1 2>&1
echo @@guest-ready
while guest_line=$(IFS= read -r l && printf %s "$l"); do
  eval "$guest_line"
  printf '\n@@done %s %s\n' "$?" "${#guest_line}"
done
poweroff -f
"""


class Initramfs:
    """A newc cpio archive built in memory: every file root's, whatever the
    host's owners, so no cpio or fakeroot is needed."""

    def __init__(self, kernel: Kernel, modules: Iterable[str] = ()):
        self.entries: dict[str, tuple[int, bytes]] = {}   # path -> (mode, contents or link target)
        busybox = need("busybox", "busybox-static")
        with open(busybox, "rb") as f:
            data = f.read()
        if b"libc.so" in data[:4096] or b"ld-linux" in data[:4096]:
            raise Skip(f"{busybox} is not static (install busybox-static)")
        self.add_file("/bin/busybox", data, 0o755)
        self.add_symlink("/bin/sh", "busybox")
        self.add_file("/init", INIT.encode(), 0o755)
        loaded = []
        for ko in modules_in_load_order(kernel, modules):
            inside = "/lib/modules/" + os.path.basename(ko)
            with open(ko, "rb") as f:
                self.add_file(inside, f.read(), 0o644)
            loaded.append(inside)
        self.add_file("/etc/guest-modules", ("\n".join(loaded) + "\n").encode(), 0o644)

    def _dirs(self, path: str) -> None:
        parent = os.path.dirname(path)
        while parent not in ("/", ""):
            self.entries.setdefault(parent, (stat.S_IFDIR | 0o755, b""))
            parent = os.path.dirname(parent)

    def add_file(self, path: str, data: bytes, mode: int = 0o644) -> None:
        self._dirs(path)
        self.entries[path] = (stat.S_IFREG | mode, data)

    def add_symlink(self, path: str, target: str) -> None:
        self._dirs(path)
        self.entries[path] = (stat.S_IFLNK | 0o777, target.encode())

    def add_host_file(self, path: str, inside: Optional[str] = None) -> None:
        """A host file, at the same path inside unless told."""
        st = os.stat(path)
        with open(path, "rb") as f:
            self.add_file(inside or path, f.read(), stat.S_IMODE(st.st_mode))

    def add_binary(self, path: str, inside: Optional[str] = None) -> None:
        """A dynamically linked program and every library ldd names for it, at
        the paths ldd names (the loader's too)."""
        self.add_host_file(path, inside)
        out = subprocess.run(["ldd", path], capture_output=True, text=True)
        if out.returncode != 0:
            return   # static
        for line in out.stdout.splitlines():
            m = re.search(r"(?:=>\s*)?(/\S+)\s+\(0x", line)
            if m and m.group(1) not in self.entries:
                self.add_host_file(os.path.realpath(m.group(1)), m.group(1))

    def add_library(self, soname: str) -> None:
        """A library a program opens at run time, with what it links."""
        out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
        m = re.search(r"^\s*" + re.escape(soname) + r" \(libc6,x86-64\) => (\S+)$", out, re.M)
        if not m:
            raise Skip(f"{soname} is not installed")
        self.add_binary(m.group(1))

    def add_terminfo(self, name: str) -> None:
        """A compiled terminfo entry where the program's terminfo reader looks first."""
        for base in ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"):
            path = os.path.join(base, name[0], name)
            if os.path.exists(path):
                self.add_host_file(os.path.realpath(path), os.path.join("/usr/share/terminfo", name[0], name))
                return
        raise Skip(f"no terminfo entry {name} (package ncurses-base)")

    def add_init_script(self, script: str) -> None:
        """Shell code the init sources after mounting and loading the modules."""
        self.add_file("/etc/guest-init", script.encode(), 0o755)

    def write(self, path: str) -> str:
        out = io.BytesIO()

        def entry(ino: int, name: str, mode: int, data: bytes) -> None:
            raw = name.encode() + b"\0"
            header = b"070701" + b"".join(b"%08X" % v for v in (
                ino, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(raw), 0))
            out.write(header + raw + b"\0" * (-(len(header) + len(raw)) % 4))
            out.write(data + b"\0" * (-len(data) % 4))
        # Parents before children: the kernel creates them in archive order.
        for ino, name in enumerate(sorted(self.entries), start=1):
            mode, data = self.entries[name]
            entry(ino, name.lstrip("/"), mode, data)
        entry(0, "TRAILER!!!", 0, b"")
        with open(path, "wb") as f:
            f.write(gzip.compress(out.getvalue(), compresslevel=1))
        return path


# ---------------------------------------------------------------------------
# The running guest

@dataclass
class Screen:
    """A virtual console's cells as the kernel holds them."""
    rows: int
    cols: int
    cursor: tuple[int, int]         # row, column
    chars: list[str]                # one per cell, row by row (from /dev/vcsuN)
    glyphs: bytes                   # the font positions (from /dev/vcsaN)
    attrs: bytes                    # VGA attributes: background << 4 | foreground

    def char(self, row: int, col: int) -> str:
        return self.chars[row * self.cols + col]

    def attr(self, row: int, col: int) -> int:
        return self.attrs[row * self.cols + col]

    def text(self) -> str:
        return "\n".join("".join(self.chars[r * self.cols:(r + 1) * self.cols]) for r in range(self.rows))


def die_with_parent() -> None:
    """Asks the kernel to end this process when the thread that started it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Guest:
    """QEMU booting the kernel with an initramfs: serial ports, monitor."""

    def __init__(self, kernel: Kernel, initrd: str, work_dir: str, append: str = "",
                 memory_mb: int = 512, qemu_args: Iterable[str] = (), boot_timeout: float = 120):
        self.qemu = need("qemu-system-x86_64", "qemu-system-x86")
        self.work_dir = work_dir
        os.makedirs(work_dir, exist_ok=True)
        # Unix socket paths must stay short.
        self._sockets = tempfile.mkdtemp(prefix="guest-")
        self.control_path = os.path.join(self._sockets, "control")
        self.monitor_path = os.path.join(self._sockets, "monitor")
        self.kernel_log = os.path.join(work_dir, "kernel.log")
        cmdline = f"console=ttyS0 loglevel=4 panic=-1 {append}".strip()
        args = [self.qemu, "-accel", "tcg", "-m", str(memory_mb), "-nodefaults", "-no-reboot",
                "-display", "none", "-vga", "std",
                "-kernel", kernel.vmlinuz, "-initrd", initrd, "-append", cmdline,
                "-chardev", f"file,id=log,path={self.kernel_log}", "-serial", "chardev:log",
                "-chardev", f"socket,id=control,path={self.control_path},server=on,wait=off",
                "-serial", "chardev:control",
                "-chardev", f"socket,id=monitor,path={self.monitor_path},server=on,wait=off",
                "-mon", "chardev=monitor,mode=readline", *qemu_args]
        self.stderr = open(os.path.join(work_dir, "qemu.stderr"), "wb")
        # QEMU ends with the thread that started it, should the test be killed
        # (start guests from processes of their own, not from threads).
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr,
                                        preexec_fn=die_with_parent)
        self._control: Optional[socket.socket] = None
        self._monitor: Optional[socket.socket] = None
        self._control_buffer = b""
        self._monitor_buffer = b""
        try:
            self._control = self._connect(self.control_path)
            self._monitor = self._connect(self.monitor_path)
            self._read_monitor_prompt(10)
            self._read_control_until(READY.encode() + b"\n", boot_timeout)
        except GuestError as e:
            self.close()
            raise GuestError(f"{e}; kernel log's end:\n{self.kernel_log_tail()}") from None
        except BaseException:
            self.close()
            raise

    def _connect(self, path: str) -> socket.socket:
        deadline = time.monotonic() + 10
        while True:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                return s
            except (FileNotFoundError, ConnectionRefusedError):
                s.close()
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.stderr.flush()
                    with open(self.stderr.name, "rb") as f:
                        why = f.read().decode(errors="replace").strip()
                    raise Skip(f"qemu-system-x86_64 did not start: {why[-300:]}")
                time.sleep(0.05)

    def kernel_log_tail(self, lines: int = 20) -> str:
        try:
            with open(self.kernel_log, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def _read_until(self, sock: socket.socket, buffer: bytes, marker: bytes, timeout: float) -> tuple[bytes, bytes]:
        deadline = time.monotonic() + timeout
        while marker not in buffer:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                raise GuestError(f"no {marker!r} from the guest within {timeout} s; got {buffer[-300:]!r}")
            sock.settimeout(min(left, 1.0))
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise GuestError("the guest closed the connection")
            buffer += chunk
        at = buffer.index(marker) + len(marker)
        return buffer[:at], buffer[at:]

    def _read_control_until(self, marker: bytes, timeout: float) -> bytes:
        got, self._control_buffer = self._read_until(self._control, self._control_buffer, marker, timeout)
        return got

    def _read_monitor_prompt(self, timeout: float) -> str:
        got, self._monitor_buffer = self._read_until(self._monitor, self._monitor_buffer, b"(qemu) ", timeout)
        return got.decode(errors="replace")

    # -- the guest's shell ---------------------------------------------------

    def run(self, command: str, timeout: float = 30, check: bool = True) -> str:
        """Runs one line of shell in the guest's init; returns its output.
        A command that must go on running ends with `&` (and redirects its
        output, or it lands in the answer to a later command)."""
        if "\n" in command:
            raise ValueError("one line at a time")
        self._control.sendall(command.encode() + b"\n")
        # The answer's end is a line of its own after a newline the guest adds.
        got = self._read_control_until(b"\n" + DONE.encode(), timeout)
        got += self._read_control_until(b"\n", 5)
        body, _, end = got.decode(errors="replace").rpartition("\n" + DONE)
        status, _, length = end.strip().partition(" ")
        # The shell counts characters or bytes, as its locale says.
        if length not in (str(len(command)), str(len(command.encode()))):
            raise GuestError(f"the guest read {length} characters of the {len(command)} in {command!r}; "
                             f"it answered {body.strip()[-300:]!r}")
        if check and status != "0":
            raise CommandFailed(f"{command!r} ended with status {status}: {body.strip()[-500:]}")
        return body

    def succeeds(self, command: str, timeout: float = 30) -> bool:
        """Whether a command ends with status 0."""
        try:
            self.run(command, timeout)
            return True
        except CommandFailed:
            return False

    def wait_for(self, command: str, timeout: float = 30, step: float = 0.2) -> str:
        """Runs a command until it succeeds (a device appearing, a daemon up).
        Any other fault ends the wait: an answer that did not come in time
        would otherwise be read as the next command's."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.run(command)
            except CommandFailed:
                if time.monotonic() > deadline:
                    raise
            time.sleep(step)

    def read_file(self, path: str) -> bytes:
        """A guest file's bytes, through hex on the serial port."""
        hexed = self.run(f"od -An -v -tx1 {path}")
        return bytes.fromhex("".join(hexed.split()))

    def write_file(self, path: str, data: bytes) -> None:
        self.run(f": > {path}")
        for at in range(0, len(data), 512):
            chunk = "".join(f"\\x{b:02x}" for b in data[at:at + 512])
            self.run(f"printf '{chunk}' >> {path}")

    def screen(self, console: int = 1) -> Screen:
        """Every cell of a virtual console: characters, glyphs, attributes."""
        vcsa = self.read_file(f"/dev/vcsa{console}")
        rows, cols, x, y = vcsa[0], vcsa[1], vcsa[2], vcsa[3]
        cells = vcsa[4:4 + 2 * rows * cols]
        vcsu = self.read_file(f"/dev/vcsu{console}")
        chars = [chr(c) for c in struct.unpack(f"<{rows * cols}I", vcsu[:4 * rows * cols])]
        return Screen(rows, cols, (y, x), chars, cells[0::2], cells[1::2])

    # -- the monitor ---------------------------------------------------------

    def monitor(self, command: str) -> str:
        """One monitor command; returns what it printed."""
        self._monitor.sendall(command.encode() + b"\n")
        out = self._read_monitor_prompt(10)
        # The monitor echoes the command line first, with terminal escapes.
        lines = out.replace("\r", "").split("\n")
        return "\n".join(lines[1:-1])

    def sendkey(self, *keys: str, pause: float = 0.05) -> None:
        """Keys by QEMU's names: a, ret, tab, shift-tab, ctrl-f4, alt-down, esc..."""
        for key in keys:
            said = self.monitor(f"sendkey {key}")
            if said.strip():
                raise GuestError(f"sendkey {key}: {said.strip()}")
            time.sleep(pause)

    def type_text(self, text: str) -> None:
        names = {" ": "spc", "\n": "ret", "-": "minus", ".": "dot", "/": "slash", "=": "equal",
                 "'": "apostrophe", ";": "semicolon", ",": "comma", "_": "shift-minus", "|": "shift-backslash",
                 ">": "shift-dot", "<": "shift-comma", "&": "shift-7", "$": "shift-4", "\"": "shift-apostrophe"}
        for ch in text:
            if ch in names:
                self.sendkey(names[ch])
            elif ch.isupper():
                self.sendkey("shift-" + ch.lower())
            else:
                self.sendkey(ch)

    def mouse_move(self, dx: int, dy: int) -> None:
        """Relative PS/2 motion, in the mouse's own units."""
        self.monitor(f"mouse_move {dx} {dy}")

    def mouse_wheel(self, notches: int) -> None:
        """The wheel: notches away from the user (up) when positive."""
        self.monitor(f"mouse_move 0 0 {notches}")

    def mouse_button(self, state: int) -> None:
        """The buttons held: 1 left, 2 right, 4 middle; 0 releases them."""
        self.monitor(f"mouse_button {state}")

    # -- the end -------------------------------------------------------------

    def close(self) -> None:
        if self.process.poll() is None:
            try:
                if self._monitor:
                    self.monitor("quit")
            except (GuestError, OSError):
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for s in (self._control, self._monitor):
            if s:
                s.close()
        self.stderr.close()
        shutil.rmtree(self._sockets, ignore_errors=True)

    def __enter__(self) -> "Guest":
        return self

    def __exit__(self, *_exc: object) -> None:
        self.close()
