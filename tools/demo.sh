#!/usr/bin/env bash
# Installs what the build needs, builds the quorvel tool, makes a sample map and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
build/release/tests/support/quorvel-make-sample-map build/release/sample.map
build/release/cli/quorvel dump build/release/sample.map
