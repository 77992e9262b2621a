#!/usr/bin/env bash
# Measures quorvel diff on map pairs that differ by a few edits of each kind
# (bench/make_diff_maps.cpp), read from the page cache:
#   1. the table diff of two 1M-tag maps (TAGS to change it) against `quorvel info A B`, in time
#      (goal: at most 2.5 x) and peak memory (goal: at most 2 x);
#   2. diff --data of two maps holding 1 GiB of tag data each (TOTAL_MIB to change it) against
#      `cat A B > /dev/null` (goal: at most 1.5 x).
# tags --hash against sha256sum is bench/hash.sh's. The maps are removed after.
# Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/bench}
if [[ $build == build/bench ]]; then
  cmake --preset bench >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_BUILD_CLI=ON -DQUORVEL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j "${JOBS:-4}" --target quorvel-cli quorvel-bench-diff-maps >/dev/null
quorvel="$PWD/$build/cli/quorvel"
make_maps="$PWD/$build/bench/quorvel-bench-diff-maps"
work="$PWD/$build/diff"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
a="$work/a.map"
b="$work/b.map"

# Peak resident memory of one run of a command, in KiB, its output thrown away.
peak_rss() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

"$make_maps" "$a" "$b" table "${TAGS:-1000000}"
echo "== The table diff: two maps of ${TAGS:-1000000} tags, $(nproc) processors"
# What it finds, for the record (status 1: they differ).
("$quorvel" diff "$a" "$b" || true) | tail -n 2
cat "$a" "$b" >/dev/null
hyperfine --warmup 1 --runs "${RUNS:-5}" -N --output=null -i --export-json "$work/table.json" \
  "$quorvel info $a $b" \
  "$quorvel diff $a $b" \
  "$quorvel diff $a $b --format json" \
  "$quorvel diff $a $b --jobs 1" >/dev/null
python3 bench/ratios.py "$work/table.json"
info_rss=$(peak_rss "$quorvel" info "$a" "$b")
for args in "diff $a $b" "diff $a $b --show-moved --format json"; do
  # shellcheck disable=SC2086
  rss=$(peak_rss "$quorvel" $args)
  python3 -c "import sys; c, m = map(int, sys.argv[1:3]); print(f'{sys.argv[3]:60} peak {c} KiB  x{c / m:.2f} of info A B ({m} KiB)')" "$rss" "$info_rss" "quorvel ${args//$work\//}"
done
rm -f "$a" "$b"

"$make_maps" "$a" "$b" data "${TOTAL_MIB:-1024}"
echo
echo "== diff --data: two maps of $(du -h --apparent-size "$a" | cut -f1) each"
("$quorvel" diff "$a" "$b" --data || true) | tail -n 2
cat "$a" "$b" >/dev/null  # into the page cache, for every command alike
hyperfine --warmup 1 --runs "${RUNS:-5}" -N --output=null -i --export-json "$work/data.json" \
  "cat $a $b" \
  "$quorvel diff $a $b --data" \
  "$quorvel diff $a $b --data --jobs 1" >/dev/null
python3 bench/ratios.py "$work/data.json"
