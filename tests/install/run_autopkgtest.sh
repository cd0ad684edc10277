#!/bin/sh
# The package's own tests (debian/tests), as Debian runs them: autopkgtest's
# plain runner, on this system, with the package the package test built. It
# installs the package, runs the tests on the installed program, and removes
# the package again.
#   run_autopkgtest.sh SOURCE_DIR DEB_DIR SCRATCH
# Exits 77 where it cannot run here, saying why.
set -eu
[ $# -eq 3 ] || { echo "usage: run_autopkgtest.sh SOURCE_DIR DEB_DIR SCRATCH" >&2; exit 2; }
source=$1
debs=$2
scratch=$3
skip() { echo "$*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "autopkgtest's plain runner installs the package into this system, which only root may"
command -v autopkgtest >/dev/null || { echo "autopkgtest is not installed (tools/install-deps installs it)"; exit 1; }
set -- "$debs"/huebench_*.deb
[ -f "$1" ] || { echo "no package in $debs: the package test makes it"; exit 1; }
# One run at a time on a machine, as each installs and removes the package;
# and apt waits for dpkg's lock where something else is installing.
mkdir -p /run/lock
exec 9>/run/lock/huebench-autopkgtest.lock
flock -w 200 9 || { echo "another run of the package's tests held the machine for 200 s"; exit 1; }
if dpkg-query -W -f '${db:Status-Abbrev}' huebench 2>/dev/null | grep -q '^ii'; then
  skip "huebench $(dpkg-query -W -f '${Version}' huebench) is installed on this system; the test would replace it"
fi

# autopkgtest copies the source tree it is given; the tests need only debian/.
rm -rf "$scratch"
mkdir -p "$scratch/source"
cp -R "$source/debian" "$scratch/source/"
printf 'DPkg::Lock::Timeout "120";\n' > "$scratch/apt.conf"
export APT_CONFIG="$scratch/apt.conf"
status=0
autopkgtest --no-built-binaries --output-dir "$scratch/output" "$1" "$scratch/source" -- null || status=$?
# Whatever the tests did, the system goes back to having no huebench.
DEBIAN_FRONTEND=noninteractive apt-get purge -qq -y huebench >/dev/null || status=1
[ "$status" -eq 0 ] || { echo "autopkgtest ended with status $status; its logs: $scratch/output"; exit 1; }
rm -rf "$scratch"
