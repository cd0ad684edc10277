#!/bin/sh
# Runs every benchmark against the build in $1 (default build-bench), keeps
# the results in bench/results/ and rewrites the tables of
# docs/performance.md and the chart docs/performance.svg from them.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
out=bench/results
mkdir -p "$out"
python3 bench/report.py machine > "$out/machine.json"
echo "bytes per frame..."
"$build/bin/huebench-bench-bytes" > "$out/bytes.json"
echo "frames per key..."
"$build/bin/huebench-bench-frames" > "$out/frames.json"
echo "time per frame..."
"$build/bin/huebench-bench-time" --benchmark_repetitions=7 --benchmark_min_time=0.05 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/time.json" --benchmark_out_format=json >/dev/null
echo "start-up and keys through a pty..."
"$build/bin/huebench-bench-pty" "$build/bin/huebench" "$build/bin/huebench-bench-first-frame" 21 > "$out/pty.json"
python3 bench/report.py report "$out" docs/performance.md docs/performance.svg
