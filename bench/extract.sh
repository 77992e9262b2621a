#!/usr/bin/env bash
# Measures quorvel extract against tar: every tag of a map of 10,000 tags of 4 to 64 KiB, into a
# new folder on the same file system, against `tar -xf` of a tarball holding the same files
# (made from a first extraction), as a ratio in one hyperfine run; and the peak memory of
# extracting one 1.5 GiB tag (sparse) against that of reading the map alone; and the peak memory
# of the extraction paths of 16 MiB of names too deep, and at the deepest the rule takes.
# Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target quorvel-cli quorvel-bench-extract-map >/dev/null
quorvel="$PWD/$build/cli/quorvel"
work="$PWD/$build/extract"
rm -rf "$work"
mkdir -p "$work"
"$build/bench/quorvel-bench-extract-map" "$work/tags.map" 10000
"$build/bench/quorvel-bench-extract-map" "$work/huge.map" 1
"$quorvel" extract "$work/tags.map" -o "$work/first" >/dev/null
tar -cf "$work/tags.tar" -C "$work/first" .
echo "== 10,000 tags, $(du -sh "$work/first" | cut -f1) of data"
hyperfine --warmup 2 --runs "${RUNS:-10}" -N --export-json "$work/extract.json" \
  --prepare "rm -rf $work/to" \
  "$quorvel extract $work/tags.map -o $work/to" \
  "bash -c 'mkdir $work/to && tar -xf $work/tags.tar -C $work/to'" >/dev/null
python3 - "$work/extract.json" <<'PY'
import json, sys
q, t = [r["mean"] for r in json.load(open(sys.argv[1]))["results"]]
print(f"quorvel extract {q * 1000:.1f} ms, tar -xf {t * 1000:.1f} ms: x{q / t:.2f} of tar's time")
PY

peak_rss() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
rm -rf "$work/huge-out"
extract=$(peak_rss "$quorvel" extract "$work/huge.map" -o "$work/huge-out")
read_only=$(peak_rss "$quorvel" info "$work/huge.map")
echo "== one 1.5 GiB tag: peak memory $extract KiB extracting, $read_only KiB reading the map alone"
echo "   the file: $(stat -c '%s bytes, %b blocks of %B' "$work/huge-out/huge/bitmap.bitm")"
rm -rf "$work/huge-out" "$work/to"

# Names deeper than the naming rule takes are refused before their folders are made: memory
# stays near that of reading the map, however deep. At the limit each folder is made, once.
for shape in deep at-limit; do
  "$build/bench/quorvel-bench-extract-map" "$work/$shape.map" "$shape" 16
  paths=$(peak_rss "$quorvel" report "$work/$shape.map" -o "$work/$shape.html")
  read_only=$(peak_rss "$quorvel" info "$work/$shape.map")
  echo "== 16 MiB of names, $shape: peak memory $paths KiB in report, $read_only KiB reading the map alone"
  rm -f "$work/$shape.map" "$work/$shape.html"
done
