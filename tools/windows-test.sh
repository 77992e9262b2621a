#!/usr/bin/env bash
# Cross-builds the library, the tool and the tests for Windows with mingw-w64, runs the tests
# under Wine, then runs the Windows tool on a sample map and compares its output with the
# native tool's. A test that fails under Wine is run once more (the windows test preset): Wine's
# own server now and then drops a test process ("wine client error: recvmsg: Connection reset
# by peer"), which says nothing of the test; one that fails for a reason fails twice.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
# A prefix of its own, made on the first run, so that nothing depends on $HOME.
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wine-prefix}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# Make the prefix once and keep one wine server up for the whole run: test programs that start
# while a server is still coming up or going down can fail before they run.
"$wineserver" --persistent || true  # fails only when a server runs already: that one serves
trap '"$wineserver" --kill || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true

cmake --workflow --preset windows

work=build/windows-check
mkdir -p "$work"
[[ -f build/dev/build.ninja ]] || cmake --preset dev >/dev/null
cmake --build build/dev --target quorvel-cli quorvel-make-sample-map >/dev/null
build/dev/tests/support/quorvel-make-sample-map "$work/sample.map"
native=$PWD/build/dev/cli/quorvel
windows=$PWD/build/windows/cli/quorvel.exe
cd "$work"
for args in "dump sample.map --format json" "tags sample.map --format csv" "dump sample.map"; do
  # shellcheck disable=SC2086
  "$native" $args > native.out
  # shellcheck disable=SC2086
  "$wine" "$windows" $args > windows.out
  if ! cmp -s native.out windows.out; then
    echo "quorvel $args: the Windows tool's output differs:"
    diff native.out windows.out | head -n 20
    exit 1
  fi
  echo "quorvel $args: same output on Windows"
done
status=0
"$wine" "$windows" info missing.map > /dev/null 2> windows.err || status=$?
[[ $status -eq 1 && ! -e missing.map ]] || { echo "missing map: exit $status"; exit 1; }
echo "quorvel info missing.map: exit 1, nothing created"

# extract makes the same tree on both, and refuses the same files on a second run.
rm -rf native-tree windows-tree
"$native" extract sample.map -o native-tree --format json > native.out
"$wine" "$windows" extract sample.map -o windows-tree --format json > windows.out
cmp -s native.out windows.out || { echo "extract: manifests differ"; diff native.out windows.out; exit 1; }
diff -r native-tree windows-tree || { echo "extract: the trees differ"; exit 1; }
status=0
"$wine" "$windows" extract sample.map -o windows-tree 2> windows.err || status=$?
refused=$(grep -c 'exists; not replaced' windows.err || true)
[[ $status -eq 1 && $refused -eq 7 ]] || { echo "extract again: exit $status, $refused refused"; exit 1; }
echo "quorvel extract sample.map: same tree on Windows, existing files refused"
