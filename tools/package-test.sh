#!/usr/bin/env bash
# Installs Quorvel, static and shared, with `cmake --install --prefix` into staging prefixes and
# builds a consumer against each, with find_package and with pkg-config, and the examples the
# same two ways; each program then reads a sample map. Checks what a host project relies on:
# the package's version rule (another minor version is refused while the major is 0), that
# pkg-config names the prefix installed to (and the new place once the tree is moved), that the
# shared library exports nothing of Quorvel::internal and names its minor version in its SONAME.
#
# QUORVEL_PACKAGE_WORK (default build/package) is where it works; QUORVEL_DEV_BUILD (default
# build/dev) the build that makes the sample map.
set -euo pipefail
cd "$(dirname "$0")/.."

work=${QUORVEL_PACKAGE_WORK:-build/package}
dev=${QUORVEL_DEV_BUILD:-build/dev}
version=$(sed -n 's/^project(quorvel VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
IFS=. read -r major minor patch <<<"$version"
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
sample="$work/sample.map"
if [[ ! -f "$dev/build.ninja" ]]; then
  if [[ "$dev" == build/dev ]]; then
    cmake --preset dev >/dev/null
  else
    cmake -S . -B "$dev" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  fi
fi
cmake --build "$dev" --target quorvel-make-sample-map >/dev/null
"$dev/tests/support/quorvel-make-sample-map" "$sample"

fail() {
  echo "package: $*"
  exit 1
}

check_output() {
  for line in "quorvel $version (headers $version)" '7 tags' 'scnr levels' ' 0 findings' \
    'tag 1: 65536 bytes' 'extracted 7 files'; do
    grep -qF -- "$line" "$1" || { echo "unexpected output (no '$line'):"; cat "$1"; exit 1; }
  done
}

# The render library's consumer draws the sample's layout and page.
draw_sample() {  # PROGRAM LABEL
  "$1" "$sample" svg >"$work/drawn-$2.svg" || fail "drawer ($2) failed on svg"
  [[ $(head -c 4 "$work/drawn-$2.svg") == "<svg" ]] || fail "drawer ($2): no SVG"
  "$1" "$sample" page >"$work/drawn-$2.html" || fail "drawer ($2) failed on page"
  grep -qF 'id="map-data"' "$work/drawn-$2.html" || fail "drawer ($2): no page data"
  echo "package ($2): the render library drew the sample's layout and page"
}

# The examples, each with its arguments and a line its output must hold. OUT is a folder of
# its own per run.
examples=(
  "list_class|MAP bitm|bitm"
  "layout_findings|MAP|0 findings"
  "hash_tag|MAP 1|tag 1"
  "extract_all|MAP OUT|extracted 7"
  "from_bytes|MAP|7 tags"
  "diff_maps|MAP MAP --data|identical"
)
run_examples() {  # DIR-OF-PROGRAMS LABEL
  local dir=$1 label=$2 entry name args expect out
  for entry in "${examples[@]}"; do
    IFS='|' read -r name args expect <<<"$entry"
    out="$work/example-out/$label-$name"
    rm -rf "$out"
    args=${args//MAP/$sample}
    # shellcheck disable=SC2086 # the arguments are words on purpose
    "$dir/$name" ${args//OUT/$out} >"$work/example-$label-$name.txt" 2>&1 \
      || { cat "$work/example-$label-$name.txt"; fail "example $name ($label) failed"; }
    grep -qF -- "$expect" "$work/example-$label-$name.txt" \
      || { cat "$work/example-$label-$name.txt"; fail "example $name ($label): no '$expect'"; }
  done
}

for shared in OFF ON; do
  kind=$([[ $shared == ON ]] && echo shared || echo static)
  prefix="$work/prefix-$kind"
  cmake -S . -B "$work/lib-$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=$shared -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_CLI=OFF >/dev/null
  cmake --build "$work/lib-$kind" >/dev/null
  cmake --install "$work/lib-$kind" --prefix "$prefix" >/dev/null
  if find "$prefix/include" -path '*internal*' | grep -q .; then
    fail "internal headers installed"
  fi

  pc=$(find "$prefix" -name quorvel.pc)
  pcdir=$(dirname "$pc")
  export PKG_CONFIG_PATH="$pcdir"
  [[ $(realpath "$(pkg-config --variable=prefix quorvel)") == "$prefix" ]] \
    || fail "pkg-config prefix $(pkg-config --variable=prefix quorvel), installed to $prefix"
  grep -q /usr/local "$pc" && fail "quorvel.pc names /usr/local"
  [[ $(pkg-config --modversion quorvel) == "$version" ]] || fail "pkg-config version"

  rpath=()
  if [[ $shared == ON ]]; then
    library=$(find "$prefix" -name "libquorvel.so.$version")
    [[ -n "$library" ]] || fail "no libquorvel.so.$version installed"
    soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    wanted=libquorvel.so.$major
    [[ $major == 0 ]] && wanted=libquorvel.so.$major.$minor
    [[ "$soname" == "$wanted" ]] || fail "SONAME $soname, not $wanted"
    exported=$(nm -D --defined-only "$library" | c++filt)
    if grep -q 'Quorvel::internal::' <<<"$exported"; then
      grep 'Quorvel::internal::' <<<"$exported" | head
      fail "the shared library exports internal symbols"
    fi
    grep -q 'Quorvel::Version()' <<<"$exported" || fail "Quorvel::Version() not exported"
    render=$(find "$prefix" -name "libquorvel-render.so.$version")
    [[ -n "$render" ]] || fail "no libquorvel-render.so.$version installed"
    renderSoname=$(readelf -d "$render" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    [[ "$renderSoname" == "${wanted/libquorvel/libquorvel-render}" ]] \
      || fail "render SONAME $renderSoname"
    exported=$(nm -D --defined-only "$render" | c++filt)
    grep -q 'Quorvel::internal::' <<<"$exported" && fail "the render library exports internal symbols"
    grep -q 'Quorvel::WriteReportPage' <<<"$exported" || fail "Quorvel::WriteReportPage not exported"
    rpath=("-Wl,-rpath,$(pkg-config --variable=libdir quorvel)")
    echo "package (shared): SONAME $soname, no internal symbol exported"
  fi

  # With CMake: the consumer, then the examples, a project of their own.
  cmake -S tests/package -B "$work/consumer-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/consumer-$kind" >/dev/null
  "$work/consumer-$kind/consumer" "$sample" "$work/tree-$kind" >"$work/out-$kind.txt"
  check_output "$work/out-$kind.txt"
  if [[ $shared == ON ]]; then
    readelf -d "$work/consumer-$kind/consumer" | grep -qF "[$soname]" \
      || fail "the consumer does not need $soname"
  fi
  echo "package ($kind): find_package consumer read the sample map"
  draw_sample "$work/consumer-$kind/drawer" "cmake-$kind"

  # With pkg-config; a static library also through --static, as a static link is made.
  flags=$(pkg-config --cflags --libs quorvel)
  [[ $shared == OFF ]] && flags=$(pkg-config --static --cflags --libs quorvel)
  # shellcheck disable=SC2086 # pkg-config's words are split on purpose
  c++ -std=c++17 tests/package/main.cpp $flags "${rpath[@]}" -o "$work/consumer-pc-$kind"
  "$work/consumer-pc-$kind" "$sample" "$work/tree-pc-$kind" >"$work/out-pc-$kind.txt"
  check_output "$work/out-pc-$kind.txt"
  echo "package ($kind): pkg-config consumer read the sample map"
  renderFlags=$(pkg-config --cflags --libs quorvel-render)
  [[ $shared == OFF ]] && renderFlags=$(pkg-config --static --cflags --libs quorvel-render)
  # shellcheck disable=SC2086
  c++ -std=c++17 tests/package/render.cpp $renderFlags "${rpath[@]}" -o "$work/drawer-pc-$kind"
  draw_sample "$work/drawer-pc-$kind" "pc-$kind"

  if [[ -f examples/CMakeLists.txt ]]; then
    cmake -S examples -B "$work/examples-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/examples-$kind" >/dev/null
    run_examples "$work/examples-$kind" "cmake-$kind"
    mkdir -p "$work/examples-pc-$kind"
    for source in examples/*.cpp; do
      name=$(basename "$source" .cpp)
      # shellcheck disable=SC2086
      c++ -std=c++17 "$source" $flags "${rpath[@]}" -o "$work/examples-pc-$kind/$name"
    done
    run_examples "$work/examples-pc-$kind" "pc-$kind"
    echo "package ($kind): the examples, built with find_package and with pkg-config, ran"
  fi
  unset PKG_CONFIG_PATH
done

# The installed tree moved elsewhere: pkg-config and find_package follow it.
moved="$work/moved/somewhere/else"
mkdir -p "$(dirname "$moved")"
cp -a "$work/prefix-static" "$moved"
rm -rf "$work/prefix-static"
pcdir=$(dirname "$(find "$moved" -name quorvel.pc)")
[[ $(realpath "$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=prefix quorvel)") == "$moved" ]] \
  || fail "pkg-config does not follow the moved tree"
# shellcheck disable=SC2046
c++ -std=c++17 tests/package/main.cpp $(PKG_CONFIG_PATH="$pcdir" pkg-config --static --cflags \
  --libs quorvel) -o "$work/consumer-moved"
"$work/consumer-moved" "$sample" "$work/tree-moved" >"$work/out-moved.txt"
check_output "$work/out-moved.txt"
cmake -S tests/package -B "$work/consumer-moved-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$moved" \
  >/dev/null || fail "find_package does not follow the moved tree"
echo "package (moved): pkg-config and find_package follow the installed tree"

# The version rule: while the major is 0, only the same minor version is taken, and no patch
# version newer than this one.
cases=("$major.$minor ok" "$version ok" "$major.$minor.$((patch + 1)) refused"
  "$major.$((minor + 1)) refused" "$((major + 1)).0 refused")
[[ $major == 0 ]] && cases+=("0.1 refused")
[[ $minor -gt 0 ]] && cases+=("$major.$((minor - 1)) refused")
for entry in "${cases[@]}"; do
  read -r asked expect <<<"$entry"
  if cmake -S tests/package -B "$work/version-$asked" -G Ninja -DCMAKE_PREFIX_PATH="$moved" \
    -DQUORVEL_WANTED="$asked" >"$work/version-$asked.txt" 2>&1; then
    got=ok
  else
    got=refused
  fi
  [[ $got == "$expect" ]] || { cat "$work/version-$asked.txt"; fail "find_package($asked): $got"; }
done
echo "package: find_package takes $major.$minor and $version, refuses other minor versions"
