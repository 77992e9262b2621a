#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing Quorvel needs (the Windows cross
# compiler and Wine among them). Does nothing when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev rapidjson-dev
  clang clang-format libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine64
)
if [[ "${QUORVEL_WITH_BENCH_TOOLS:-0}" == 1 ]]; then packages+=(hyperfine); fi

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
