#!/usr/bin/env bash
# Measures the tool on a collection: 2,000 maps of 5,000 tags each (one synthetic map from the
# map builder, copied), `info` and `tags --format csv` to /dev/null with 1, 2, 4, 8 and P jobs
# (P: the processors this process may use), as speed-ups over --jobs 1 in one hyperfine run,
# and the peak memory of each run against one map's read alone.
# Needs hyperfine (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh installs it).
# MAPS and TAGS change the collection's size.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

maps=${MAPS:-2000}
tags=${TAGS:-5000}
collection="$build/collection-$maps-$tags"
if [[ ! -f "$collection/done" ]]; then
  rm -rf "$collection"
  mkdir -p "$collection"
  "$build/tests/support/quorvel-make-sample-map" "$collection/0.map" --tags "$tags"
  for ((i = 1; i < maps; i++)); do cp --sparse=always "$collection/0.map" "$collection/$i.map"; done
  touch "$collection/done"
fi
list="$collection.list"
find "$collection" -name '*.map' -print0 | sort -z >"$list"
quorvel="$build/cli/quorvel"
processors=$(nproc)
job_counts=$(printf '%s\n' 1 2 4 8 "$processors" | sort -n -u)

for command in info "tags --format csv"; do
  echo "== quorvel $command on $maps maps of $tags tags, $processors processors"
  runs=()
  for jobs in $job_counts; do
    runs+=("$quorvel $command --jobs $jobs --files-from $list --null")
  done
  hyperfine --warmup 1 --runs "${RUNS:-5}" -N --output=null --export-json "$build/jobs.json" \
    "${runs[@]}" >/dev/null
  python3 - "$build/jobs.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["mean"]
for r in results:
    jobs = r["command"].split("--jobs ")[1].split()[0]
    print(f'  --jobs {jobs:>3}  {r["mean"] * 1000:8.1f} ms  speed-up x{base / r["mean"]:.2f}')
PY
done

# Peak resident memory of one run of a command, in KiB, its output thrown away.
peak_rss() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
echo "== Peak memory (KiB)"
one=$(peak_rss "$quorvel" tags --format csv --jobs 1 "$collection/0.map")
echo "  one map, tags --format csv: $one"
for jobs in $job_counts; do
  for command in info "tags --format csv"; do
    # shellcheck disable=SC2086
    rss=$(peak_rss "$quorvel" $command --jobs "$jobs" --files-from "$list" --null)
    python3 -c "import sys; r, o, n = map(int, sys.argv[1:4]); print(f'  {sys.argv[4]:24} --jobs {n:>3}: {r:7}  bound N x one map + 64 MiB = {n * o + 65536}')" \
      "$rss" "$one" "$jobs" "$command"
  done
done
