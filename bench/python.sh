#!/usr/bin/env bash
# Measures the Python module on the 1M-tag benchmark map (names of 20 to 60 characters), each
# run a whole process (Python's start-up and import included) that drops its Map before it
# exits (the module frees nothing at the interpreter's exit), as ratios in one hyperfine run:
#   1. quorvel.Map(path) alone against the C++ Map read and free (quorvel-read-once), and peak
#      memory;
#   2. every field of every tag as Python objects (the five columns as lists) against the C++
#      read, and against a plain struct reader of the same fields (bench/struct_reader.py);
# then, in one process, import quorvel over a bare interpreter, dropping a Map, and
# Map.to_pandas() against the column-by-column DataFrame.
# BUILD=DIR builds and measures in DIR instead of build/bench (the bench preset's cache).
# Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/bench}
if [[ "$build" == build/bench ]]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
else
  [[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_CLI=ON -DQUORVEL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j "${JOBS:-4}" --target quorvel-read-once quorvel-make-sample-map >/dev/null
fi
map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$build/tests/support/quorvel-make-sample-map" "$map" --tags 1000000

# PYTHON=INTERPRETER measures the quorvel that interpreter has installed already.
if [[ -n "${PYTHON:-}" ]]; then
  python=$PYTHON
else
  venv="$build/python-venv"
  [[ -x "$venv/bin/python" ]] || /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/pip" install --quiet --no-build-isolation --no-index --no-deps .
  python="$venv/bin/python"
fi

read_once="$build/bench/quorvel-read-once map $map"
map_only="$python -c 'import quorvel, sys; quorvel.Map(sys.argv[1])' $map"
all_fields="$python -c 'import quorvel, sys; o = quorvel.Map(sys.argv[1]).Objects; [list(c) for c in (o.Identifier, o.Offset, o.Size, o.Class, o.Name)]; del o' $map"
struct_reader="$python bench/struct_reader.py $map"

echo "== Python on the 1M-tag map (whole processes)"
hyperfine --warmup 2 --runs "${RUNS:-10}" --output=null --export-json "$build/python.json" \
  "$read_once" "$map_only" "$all_fields" "$struct_reader" >/dev/null
python3 - "$build/python.json" <<'PY'
import json, sys
r = [x["mean"] for x in json.load(open(sys.argv[1]))["results"]]
cpp, map_only, fields, struct_reader = r
print(f"C++ Map read            {cpp * 1000:7.1f} ms")
print(f"quorvel.Map(path)       {map_only * 1000:7.1f} ms  x{map_only / cpp:.2f} of the C++ read")
print(f"five columns as lists   {fields * 1000:7.1f} ms  x{fields / cpp:.2f} of the C++ read")
print(f"struct reader           {struct_reader * 1000:7.1f} ms  x{struct_reader / fields:.2f} of the module's time")
PY

"$python" - "$map" <<'PY'
import subprocess, sys, time
def best(code, runs=15):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([sys.executable, "-c", code], check=True)
        times.append(time.perf_counter() - start)
    return min(times)
bare, imported = best("pass"), best("import quorvel")
print(f"import quorvel          {(imported - bare) * 1000:7.1f} ms over a bare interpreter (best of 15)")
import quorvel
def timed(call, runs=5):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)
drops = []
for _ in range(5):
    m = quorvel.Map(sys.argv[1])
    start = time.perf_counter()
    del m
    drops.append(time.perf_counter() - start)
print(f"dropping the Map        {min(drops) * 1000:7.1f} ms (best of 5)")
try:
    import numpy, pandas
except ImportError:
    print("to_pandas               (no pandas)")
else:
    m = quorvel.Map(sys.argv[1])
    o = m.Objects
    def by_columns():
        pandas.DataFrame({"Identifier": numpy.asarray(o.Identifier), "Offset": numpy.asarray(o.Offset),
                          "Size": numpy.asarray(o.Size), "Class": o.Class.tolist(), "Name": o.Name.tolist()})
    frame, columns = timed(m.to_pandas), timed(by_columns)
    print(f"Map.to_pandas()         {frame * 1000:7.1f} ms  x{frame / columns:.2f} of the column-by-column frame")
PY

# Peak resident memory of one run of a command, in KiB.
peak_rss() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
cpp_rss=$(peak_rss $build/bench/quorvel-read-once map "$map")
py_rss=$(peak_rss "$python" -c 'import quorvel, sys; quorvel.Map(sys.argv[1])' "$map")
python3 -c "import sys; c, p = map(int, sys.argv[1:]); print(f'peak memory: C++ {c} KiB, quorvel.Map(path) {p} KiB, x{p / c:.2f}')" "$cpp_rss" "$py_rss"

# read_many on a thread pool: the library reads without the GIL, so threads use many cores.
collection="$build/python-collection"
if [[ ! -f "$collection/done" ]]; then
  rm -rf "$collection"
  mkdir -p "$collection"
  "$build/tests/support/quorvel-make-sample-map" "$collection/0.map" --tags 5000
  for ((i = 1; i < 500; i++)); do cp --sparse=always "$collection/0.map" "$collection/$i.map"; done
  touch "$collection/done"
fi
echo "== quorvel.read_many on 500 maps of 5000 tags, $(nproc) processors (in one process, best of 5)"
"$python" - "$collection" <<'PY'
import glob, os, sys, time
import quorvel
paths = sorted(glob.glob(sys.argv[1] + "/*.map"))
def best(jobs):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        maps = quorvel.read_many(paths, jobs=jobs)
        times.append(time.perf_counter() - start)
        del maps
    return min(times)
one, many = best(1), best(None)
print(f"jobs=1 {one * 1000:.1f} ms, default jobs {many * 1000:.1f} ms: x{one / many:.2f}")
PY
