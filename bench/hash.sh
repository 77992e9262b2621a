#!/usr/bin/env bash
# Measures quorvel tags --hash against sha256sum of the same file: a map holding 1 GiB of tag
# data (TOTAL_MIB to change it) in tags of 4 KiB to 1 MiB, read from the page cache. Prints
# each command's time and its ratio to sha256sum's; the hashes are checked to be sha256sum's
# of the extracted files first.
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
cmake --build "$build" --target quorvel-cli quorvel-bench-hash-map >/dev/null
quorvel="$PWD/$build/cli/quorvel"
work="$PWD/$build/hash"
rm -rf "$work"
mkdir -p "$work"
map="$work/data.map"
"$build/bench/quorvel-bench-hash-map" "$map" "${TOTAL_MIB:-1024}"
tags=$("$quorvel" info "$map" --format json | python3 -c 'import json, sys; print(json.load(sys.stdin)["Header"]["FileCount"])')
echo "== $tags tags, $(du -h --apparent-size "$map" | cut -f1) file, $(nproc) processors"

# The digests are sha256sum's of the extracted files (one tag in twenty).
"$quorvel" extract "$map" -o "$work/out" --name 'levels\area1\*' >/dev/null
"$quorvel" tags "$map" --hash --format csv --name 'levels\area1\*' | tail -n +2 |
  awk -F, '{ split($8, part, "\\"); print $9 "  levels/area1/" part[3] ".bitm" }' \
  >"$work/expected.sha256"
(cd "$work/out" && sha256sum --quiet -c "$work/expected.sha256")
rm -rf "$work/out"

cat "$map" >/dev/null  # into the page cache, for every command alike
hyperfine --warmup 1 --runs "${RUNS:-5}" -N --output=null --export-json "$work/hash.json" \
  "sha256sum $map" \
  "$quorvel tags $map --hash --format csv" \
  "$quorvel tags $map --hash --format csv --jobs 1" >/dev/null
python3 bench/ratios.py "$work/hash.json"
rm -f "$map"
