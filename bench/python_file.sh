#!/usr/bin/env bash
# Measures the Python module's MapFile and long calls against plain Python and the tool:
#   1. the SHA-256 of every tag of a collection (MAPS maps of TAGS tags, 300 of 11,000 by
#      default: 3.3M tags) through MapFile.iter_data and MapFile.read_data, against a loop over
#      an mmap of each file that slices each tag's bytes (the same digests, checked);
#   2. Map.select(name=...) on the 1M-tag map against `quorvel tags --name` run whole;
#   3. layout() on the 1M-tag map against `quorvel layout --format json` run whole.
# The module is built into a virtual environment as bench/python.sh builds it, unless PYTHON
# names an interpreter that imports it already. Needs hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/bench}
if [[ $build == build/bench ]]; then
  cmake --preset bench >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=ON \
    -DQUORVEL_BUILD_CLI=ON -DQUORVEL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target quorvel-cli quorvel-make-sample-map >/dev/null
quorvel="$PWD/$build/cli/quorvel"
make_map="$PWD/$build/tests/support/quorvel-make-sample-map"
if [[ -z ${PYTHON:-} ]]; then
  venv="$build/python-venv"
  [[ -x "$venv/bin/python" ]] || /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/pip" install --quiet --no-build-isolation --no-index --no-deps .
  PYTHON="$venv/bin/python"
fi

maps=${MAPS:-300}
tags=${TAGS:-11000}
collection="$build/python-file-collection-$maps-$tags"
if [[ ! -f "$collection/done" ]]; then
  rm -rf "$collection"
  mkdir -p "$collection"
  "$make_map" "$collection/0.map" --tags "$tags"
  for ((i = 1; i < maps; i++)); do cp --sparse=always "$collection/0.map" "$collection/$i.map"; done
  touch "$collection/done"
fi
echo "== SHA-256 of every tag of $maps maps of $tags tags (in one process, best of ${RUNS:-3})"
"$PYTHON" - "$collection" "${RUNS:-3}" <<'PY'
import glob, hashlib, mmap, sys, time
import quorvel

paths = sorted(glob.glob(sys.argv[1] + "/*.map"))
sha256 = hashlib.sha256


def by_mmap():
    digests = []
    for path in paths:
        objects = quorvel.Map(path).Objects
        with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as view:
            digests.append([sha256(view[t.FileOffset : t.FileOffset + t.Size]).digest() for t in objects])
    return digests


def by_iter_data():
    digests = []
    for path in paths:
        with quorvel.MapFile(path) as f:
            digests.append([sha256(data).digest() for _, data in f.iter_data()])
    return digests


def by_read_data():
    digests = []
    for path in paths:
        with quorvel.MapFile(path) as f:
            digests.append([sha256(f.read_data(t)).digest() for t in f.map.Objects])
    return digests


best, made = {}, {}
for _ in range(int(sys.argv[2])):
    for name, way in (("mmap and slices", by_mmap), ("MapFile.iter_data", by_iter_data), ("MapFile.read_data", by_read_data)):
        start = time.perf_counter()
        made[name] = way()
        best[name] = min(best.get(name, float("inf")), time.perf_counter() - start)
assert made["MapFile.iter_data"] == made["mmap and slices"] == made["MapFile.read_data"]
base = best["mmap and slices"]
for name, seconds in best.items():
    print(f"{name:20} {seconds * 1000:9.1f} ms  x{seconds / base:.2f}")
PY

map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$make_map" "$map" --tags 1000000
work="$build/python-file"
mkdir -p "$work"
echo "== 1M tags: select(name=...) and layout() in-process (best of ${RUNS:-3}), the tool's whole runs"
for pattern in '*' '*\bitmaps\*'; do
  hyperfine --warmup 1 --runs "${RUNS:-3}" -N --output=null --export-json "$work/tags.json" \
    "$quorvel tags $map --name $pattern" >/dev/null
  tool=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/tags.json")
  "$PYTHON" - "$map" "$pattern" "$tool" "${RUNS:-3}" <<'PY'
import sys, time
import quorvel

path, pattern, tool, runs = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
m = quorvel.Map(path)
best = {"select": float("inf"), "Map(path) + select": float("inf"), "select as numbers": float("inf")}
for _ in range(runs):
    start = time.perf_counter()
    found = m.select(name=pattern)
    best["select"] = min(best["select"], time.perf_counter() - start)
    del found
    start = time.perf_counter()
    found = quorvel.Map(path).select(name=pattern)
    best["Map(path) + select"] = min(best["Map(path) + select"], time.perf_counter() - start)
    count = len(found)
    del found
    start = time.perf_counter()
    m.select(name=pattern, as_numbers=True)
    best["select as numbers"] = min(best["select as numbers"], time.perf_counter() - start)
print(f"name {pattern!r} ({count} tags): quorvel tags --name {tool * 1000:.1f} ms")
for name, seconds in best.items():
    print(f"  {name:20} {seconds * 1000:8.1f} ms  x{seconds / tool:.2f} of the tool's")
PY
done
hyperfine --warmup 1 --runs "${RUNS:-3}" -N --output=null --export-json "$work/layout.json" \
  "$quorvel layout $map --format json" >/dev/null
tool=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$work/layout.json")
"$PYTHON" - "$map" "$tool" "${RUNS:-3}" <<'PY'
import sys, time
import quorvel

path, tool, runs = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
best = float("inf")
for _ in range(runs):
    start = time.perf_counter()
    regions = len(quorvel.layout(path).Regions)
    best = min(best, time.perf_counter() - start)
print(f"layout() ({regions} regions) {best * 1000:.1f} ms, quorvel layout --format json {tool * 1000:.1f} ms: x{best / tool:.2f}")
PY
