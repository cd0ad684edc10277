#!/bin/sh
# Copies the results of the last `make bench` (in $1, default build-bench)
# into bench/results and rewrites docs/performance.md and its chart from them.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
from=$build/results
for f in machine bytes frames time pty; do
  if [ ! -s "$from/$f.json" ]; then
    echo "no $from/$f.json: run \`make bench\` first" >&2
    exit 1
  fi
done
mkdir -p bench/results
for f in machine bytes frames time pty; do cp "$from/$f.json" bench/results/; done
python3 bench/report.py report bench/results docs/performance.md docs/performance.svg
