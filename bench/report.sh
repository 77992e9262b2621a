#!/usr/bin/env bash
# Measures `quorvel report` of the 1M-tag map against `quorvel dump --format json` of it (one
# hyperfine run, as a ratio; then the peak memory of each, the most of three runs, which for
# report is to stay within twice dump's), then the page in headless chromium
# (bench/report_page.mjs): how soon a 100,000-tag and a 1,000,000-tag report is ready, how long
# a keystroke in the name filter takes, and the page's weight per tag. Needs hyperfine
# (QUORVEL_WITH_BENCH_TOOLS=1 bash tools/install-deps.sh) and the browser tests' setup
# (tools/browser-test.sh installs puppeteer-core from its lock file).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
(cd tests/browser && [[ -d node_modules/puppeteer-core ]] || npm ci --no-audit --no-fund >/dev/null)
map="$build/tags-1000000.map"
[[ -f "$map" ]] || "$build/tests/support/quorvel-make-sample-map" "$map" --tags 1000000
hyperfine --warmup 2 --runs "${RUNS:-10}" -N --output=null --export-json "$build/report.json" \
  --prepare "rm -f $build/report-1000000.html" \
  "$build/cli/quorvel dump $map --format json" \
  "$build/cli/quorvel report $map -o $build/report-1000000.html" >/dev/null
python3 bench/ratios.py "$build/report.json"
# The peak resident memory in KiB, as /usr/bin/time counts it: the most of three runs.
peak() {
  local most=0 kib
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$build/peak.txt" "$@" >/dev/null
    kib=$(tail -n 1 "$build/peak.txt")
    if ((kib > most)); then most=$kib; fi
  done
  echo "$most"
}
dump_kib=$(peak "$build/cli/quorvel" dump "$map" --format json)
report_kib=$(peak "$build/cli/quorvel" report "$map" -o "$build/report-1000000.html")
awk -v d="$dump_kib" -v r="$report_kib" \
  'BEGIN { printf "peak memory: dump %.1f MB, report %.1f MB, x%.2f\n", d / 1024, r / 1024, r / d }'
QUORVEL_BUILD_DIR="$build" QUORVEL_BENCH_DIR="$build/bench-report" node bench/report_page.mjs
