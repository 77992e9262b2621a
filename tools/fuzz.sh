#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on the seed corpus for a bounded time
# (FUZZ_SECONDS, default 60). Any finding fails the run; its input is left in build/fuzz/, and
# once mended it becomes a map built by the tests (tests/map) and a seed (fuzz/make_seeds.cpp).
#
# Memory is held to what the input can back: each target counts the heap a read holds and fails
# past 8 x L + 1 MiB for an input of L bytes; with inputs of at most 64 KiB, no one allocation
# may pass -malloc_limit_mb=2 either, and the process stays under -rss_limit_mb.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
max_len=65536

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work=build/fuzz
"$work/fuzz/quorvel-make-fuzz-seeds" "$work/seeds/map" "$work/seeds/records" "$work/seeds/paths" \
  >/dev/null

status=0
for target in map records layout paths; do
  seeds="$work/seeds/$target"
  [[ $target == layout ]] && seeds="$work/seeds/map"  # whole maps serve both
  corpus="$work/corpus/$target"
  mkdir -p "$corpus" "$work/findings/$target"
  log="$work/$target.log"
  # Names: a few bytes make a name of hundreds of thousands of components, and inputs up to
  # 4 MiB; the paths they give take memory in proportion, not bounded by the heap meter.
  limits=(-dict=fuzz/map.dict -max_len=$max_len -malloc_limit_mb=2)
  [[ $target == paths ]] && limits=(-max_len=4194304 -malloc_limit_mb=512)
  if "$work/fuzz/${target}_fuzzer" "$corpus" "$seeds" \
      "${limits[@]}" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/findings/$target/" >"$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?')
    echo "fuzz $target: $runs executions in ${seconds}s, no finding"
  else
    echo "fuzz $target: FINDING (see $log and $work/findings/$target/)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
