#!/usr/bin/env bash
# Runs `quorvel check --format json` on each crafted shape of bench/make_hostile_map.cpp and
# on the clean map of as many tags (1M by default, TAGS=N), as ratios to the clean map in one
# hyperfine run, then the peak memory of each; and `tags --name` with a pattern of `*` and
# unclosed `[` against one of the same length that closes. Needs hyperfine
# (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVEL_BENCH_BUILD:-build/bench}
[[ -n "${QUORVEL_BENCH_BUILD:-}" ]] || { cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null; }
tags=${TAGS:-1000000}
shapes=(clean past-end one-offset same-text clustered long-names)
commands=()
for shape in "${shapes[@]}"; do
  map="$build/hostile-$shape-$tags.map"
  [[ -f "$map" ]] || "$build/bench/quorvel-bench-hostile-map" "$map" "$shape" "$tags"
  commands+=("$build/cli/quorvel check $map --format json")
done
hyperfine --warmup 1 --runs "${RUNS:-5}" -N -i --output=null --export-json "$build/hostile.json" \
  "${commands[@]}" >/dev/null
python3 bench/ratios.py "$build/hostile.json"
for shape in "${shapes[@]}"; do
  /usr/bin/time -f "$shape: peak %M KiB" "$build/cli/quorvel" check \
    "$build/hostile-$shape-$tags.map" --format json >/dev/null || true
done
clean="$build/hostile-clean-$tags.map"
unclosed="*$(printf '[%.0s' {1..4096})"
closed="*$(printf 'x%.0s' {1..4095})]"
hyperfine --warmup 1 --runs "${RUNS:-5}" -N -i --output=null --export-json "$build/hostile-glob.json" \
  "$build/cli/quorvel tags $clean --name $closed" \
  "$build/cli/quorvel tags $clean --name $unclosed" >/dev/null
python3 bench/ratios.py "$build/hostile-glob.json" | sed 's/--name \(.\{12\}\)[^ ]*/--name \1.../'
