#!/usr/bin/env bash
# Installs Quorvel, static and shared, into staging prefixes and builds a consumer against each
# with find_package, and once more with pkg-config; each consumer then reads a sample map.
set -euo pipefail
cd "$(dirname "$0")/.."

work=build/package
rm -rf "$work"
mkdir -p "$work"
sample="$work/sample.map"
[[ -f build/dev/build.ninja ]] || cmake --preset dev >/dev/null
cmake --build build/dev --target quorvel-make-sample-map >/dev/null
build/dev/tests/support/quorvel-make-sample-map "$sample"

check_output() {
  for line in '7 tags' 'scnr levels' ' 0 findings' 'tag 1: 65536 bytes' 'extracted 7 files'; do
    grep -q "$line" "$1" || { echo "unexpected output (no '$line'):"; cat "$1"; exit 1; }
  done
}

for shared in OFF ON; do
  prefix="$PWD/$work/prefix-$shared"
  cmake -S . -B "$work/lib-$shared" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=$shared -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_CLI=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/lib-$shared" >/dev/null
  cmake --install "$work/lib-$shared" >/dev/null
  if find "$prefix/include" -path '*internal*' | grep -q .; then
    echo "internal headers installed"
    exit 1
  fi

  cmake -S tests/package -B "$work/consumer-$shared" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/consumer-$shared" >/dev/null
  LD_LIBRARY_PATH="$prefix/lib:${LD_LIBRARY_PATH:-}" "$work/consumer-$shared/consumer" "$sample" \
    "$work/tree-$shared" > "$work/out-$shared.txt"
  check_output "$work/out-$shared.txt"
  echo "package ($( [[ $shared == ON ]] && echo shared || echo static )): find_package consumer read the sample map"
done

# pkg-config, against the static install.
prefix="$PWD/$work/prefix-OFF"
libdir=$(find "$prefix" -name quorvel.pc -printf '%h\n')
PKG_CONFIG_PATH="$libdir" c++ -std=c++17 tests/package/main.cpp \
  $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs quorvel) -o "$work/consumer-pc"
"$work/consumer-pc" "$sample" "$work/tree-pc" > "$work/out-pc.txt"
check_output "$work/out-pc.txt"
echo "package (pkg-config): consumer read the sample map"
