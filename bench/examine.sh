#!/usr/bin/env bash
# Peak memory of a MapFile of the 1M-tag map with its layout, its checks, and the layout,
# analysis and checks together (ExamineMap), each against the MapFile alone: the ratios must
# stay at most 1.3.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$build/tests/support/quorvel-make-sample-map" "$map" --tags 1000000
once="$build/bench/quorvel-examine-once"
peak() { "$once" "$1" "$map" | sed 's/.*peak RSS \([0-9]*\) KiB/\1/'; }
alone=$(peak file)
printf '%-8s %8s KiB\n' file "$alone"
for what in layout check examine; do
  kib=$(peak "$what")
  python3 -c 'import sys; w, k, a = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]); print(f"{w:8} {k:8} KiB  x{k / a:.2f}")' "$what" "$kib" "$alone"
done
