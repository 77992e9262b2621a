#!/usr/bin/env bash
# Builds the benchmarks and runs them once on small maps, so that they keep working; asserts
# no timing. The measurements themselves: bench/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
"$build/bench/quorvel_map_benchmark" --benchmark_filter='/1000/0$' --benchmark_min_time=0.01 \
  | sed 's/\x1b\[[0-9;]*m//g' | tail -n 3
"$build/tests/support/quorvel-make-sample-map" "$build/smoke.map" --tags 1000
"$build/bench/quorvel-read-once" map "$build/smoke.map"
"$build/bench/quorvel-read-once" floor "$build/smoke.map"
"$build/bench/quorvel-bench-hash-map" "$build/smoke-hash.map" 8
"$build/cli/quorvel" tags "$build/smoke-hash.map" --hash --format csv | tail -n 1
"$build/bench/quorvel-bench-diff-maps" "$build/smoke-a.map" "$build/smoke-b.map" table 1000
"$build/cli/quorvel" diff "$build/smoke-a.map" "$build/smoke-b.map" | tail -n 1 || [[ ${PIPESTATUS[0]} == 1 ]]
