#!/usr/bin/env bash
# The report page in a real browser: installs puppeteer-core from tests/browser's lock file
# (npm ci; it downloads no browser), then drives Debian's chromium headless through the page's
# hooks against the tool of build/dev (built when missing). Screenshots of the sample, a dark
# theme and a damaged map are written to build/dev/browser-screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
# Another build than build/dev when QUORVEL_BUILD_DIR names one (built already).
BUILD_DIR="${QUORVEL_BUILD_DIR:+$(realpath -m "$QUORVEL_BUILD_DIR")}"
[[ -z "${QUORVEL_SCREENSHOTS:-}" ]] || export QUORVEL_SCREENSHOTS="$(realpath -m "$QUORVEL_SCREENSHOTS")"
if [[ -z "$BUILD_DIR" ]] && [[ ! -x build/dev/cli/quorvel || ! -x build/dev/tests/support/quorvel-make-sample-map ]]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev >/dev/null
fi
cd tests/browser
npm ci --no-audit --no-fund
QUORVEL_BUILD_DIR="${BUILD_DIR:-$PWD/../../build/dev}" node --test --test-concurrency=1 report.test.mjs page-interface.test.mjs page-data.test.mjs page-names-early.test.mjs audit.test.mjs page-keys.test.mjs
echo "screenshots: ${QUORVEL_SCREENSHOTS:-${BUILD_DIR:-build/dev}/browser-screenshots}/"
