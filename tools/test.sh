#!/usr/bin/env bash
# Installs what the build needs, then runs every check: the tests built with warnings as
# errors, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the tool's
# tests under ThreadSanitizer, a consumer of the installed package and the examples, the API
# reference (doxygen, no warnings), the Python module
# installed with pip and its tests, the Debian packages (built, linted, installed, used and
# removed), the Windows cross build with its tests under Wine, the report page in a real
# browser (headless chromium), short
# fuzz runs, a benchmark smoke run, and the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

passed=0
failed=0
step() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "=== $name: FAILED"
  fi
}

step "tests (-Werror)" cmake --workflow --preset dev
step "tests (ASan, UBSan)" cmake --workflow --preset sanitize
step "tool tests (ThreadSanitizer)" cmake --workflow --preset tsan
step "installed package" bash tools/package-test.sh
step "API reference" bash tools/api-docs.sh
step "Python module" bash tools/python-test.sh
step "Debian packages" bash tools/deb-test.sh
step "Windows (mingw-w64, tests under Wine)" bash tools/windows-test.sh
step "report page in chromium" bash tools/browser-test.sh
[[ -f tools/fuzz.sh ]] && step "fuzzing" bash tools/fuzz.sh
[[ -f tools/bench-smoke.sh ]] && step "benchmark smoke run" bash tools/bench-smoke.sh
step "format" bash tools/check-format.sh

echo "checks: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
