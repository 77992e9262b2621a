#!/usr/bin/env bash
# Installs, from Debian's packages, what Quorvel needs: `tools/install-deps.sh build` what
# building the library and the tool takes; with no argument, also what every test and check
# takes (GoogleTest, clang for fuzzing, the Windows cross compiler and Wine, Python's build
# tools and pytest, chromium and Node.js for the browser tests, ...). Does nothing when
# everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libcli11-dev)
if [[ "${1:-all}" != build ]]; then
  packages+=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
    clang clang-format libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix wine64
    python3 python3-dev python3-venv python3-pybind11 pybind11-dev python3-setuptools
    python3-wheel python3-pytest mypy python3-numpy python3-pandas python3-jsonschema
    dpkg-dev lintian man-db doxygen
    chromium
  )
  # Node.js for the browser tests: Debian's, unless a Node.js (with its npm) is there already.
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [[ "${QUORVEL_WITH_BENCH_TOOLS:-0}" == 1 ]]; then packages+=(hyperfine python3); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
