#!/usr/bin/env bash
# Installs the Python module as a user would (Debian's Python, a virtual environment that sees
# the system's packages, pip without network or build isolation), builds a wheel the same way,
# then runs the module's tests (pytest, mypy --strict on the stubs) against the installed copy.
set -euo pipefail
cd "$(dirname "$0")/.."

python=/usr/bin/python3
work=build/python
venv="$work/venv"
rm -rf "$venv" "$work/wheels"
mkdir -p "$work"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index --no-deps .
"$venv/bin/pip" wheel --quiet --no-build-isolation --no-index --no-deps --wheel-dir "$work/wheels" .
ls "$work"/wheels/quorvel-*.whl

# The tests compare with the tool and build their maps with the project's map builder.
[[ -f build/dev/build.ninja ]] || cmake --preset dev >/dev/null
cmake --build build/dev --target quorvel-cli quorvel-make-sample-map >/dev/null
cd tests/python
QUORVEL_BUILD_DIR="$PWD/../../build/dev" "../../$venv/bin/python" -m pytest -p no:cacheprovider -q
