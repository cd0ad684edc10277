#!/bin/sh
# Runs every benchmark against the build in $1 (default build-bench) and
# keeps the results in $1/results, with the page and chart made from them
# (performance.md, performance.svg). Nothing tracked is changed: publish.sh
# copies them into the repository.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
out=$build/results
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
"$build/bin/huebench-bench-pty" "$build/bin/huebench" "$build/bin/huebench-bench-first-frame" 30 > "$out/pty.json"
cp docs/performance.md "$out/performance.md"
python3 bench/report.py report "$out" "$out/performance.md" "$out/performance.svg"
echo "results in $out; \`make bench-docs\` copies them into docs/ and bench/results/"
