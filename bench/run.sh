#!/usr/bin/env bash
# Measures the library and the tool on synthetic maps (1k to 1M tags, a 64 MiB meta region held
# as a sparse hole):
#   1. Map construction against the floor, per tag count, and with 2 GiB more after the map;
#   2. peak memory of a process reading the 1M-tag map through Map and through the floor;
#   3. the tool on the 1M-tag map against the library read alone, in time and peak memory.
# Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

echo "== Map construction against the floor"
"$build/bench/quorvel_map_benchmark" --benchmark_min_time="${MIN_TIME:-0.5}" | sed 's/\x1b\[[0-9;]*m//g'

map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$build/tests/support/quorvel-make-sample-map" "$map" --tags 1000000
read_once="$build/bench/quorvel-read-once"
quorvel="$build/cli/quorvel"

# Peak resident memory of one run of a command, in KiB, its output thrown away.
peak_rss() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

echo
echo "== Peak memory reading the 1M-tag map (KiB)"
map_rss=$(peak_rss "$read_once" map "$map")
floor_rss=$(peak_rss "$read_once" floor "$map")
python3 -c "import sys; m, f = map(int, sys.argv[1:]); print(f'Map {m}  floor {f}  ratio {m / f:.2f}')" "$map_rss" "$floor_rss"

echo
echo "== The tool on the 1M-tag map against the library read alone"
hyperfine --warmup 2 --runs "${RUNS:-10}" -N --output=null --export-json "$build/cli.json" \
  "$read_once map $map" \
  "$quorvel dump $map --format json" \
  "$quorvel tags $map --format csv" \
  "$quorvel tags $map" >/dev/null
python3 bench/ratios.py "$build/cli.json"
for args in "dump $map --format json" "tags $map --format csv" "tags $map"; do
  # shellcheck disable=SC2086
  rss=$(peak_rss "$quorvel" $args)
  python3 -c "import sys; c, m = map(int, sys.argv[1:3]); print(f'{sys.argv[3]:40} peak {c} KiB  x{c / m:.2f} of the library read')" "$rss" "$map_rss" "quorvel $args"
done
