#!/usr/bin/env bash
# Measures `quorvel check --format json` and `quorvel layout --format svg` of the 1M-tag map
# against a process that only constructs the Map of that file (quorvel-read-once), as ratios in
# one hyperfine run. Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$build/tests/support/quorvel-make-sample-map" "$map" --tags 1000000
hyperfine --warmup 2 --runs "${RUNS:-10}" -N --output=null --export-json "$build/check.json" \
  "$build/bench/quorvel-read-once map $map" \
  "$build/cli/quorvel check $map --format json" \
  "$build/cli/quorvel layout $map --format svg" >/dev/null
python3 bench/ratios.py "$build/check.json"
