#!/usr/bin/env bash
# Builds the API reference from the public headers with doxygen (doc/Doxyfile) into
# build/api-docs/html. Every public class, function, field and enum value must be documented:
# any warning (an undocumented entity, a broken command) is listed and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

work=${QUORVEL_API_DOCS_WORK:-build/api-docs}
version=$(sed -n 's/^project(quorvel VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
rm -rf "$work/html" "$work/warnings.txt"
mkdir -p "$work"
# The version header is made by CMake: configuring the library alone is enough.
cmake -S . -B "$work/cmake" -G Ninja -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_CLI=OFF \
  -DQUORVEL_INSTALL=OFF >/dev/null

status=0
{
  cat doc/Doxyfile
  echo "PROJECT_NUMBER = $version"
  echo "INPUT += $work/cmake/generated/quorvel"
  echo "STRIP_FROM_PATH = $PWD $PWD/$work/cmake/generated"
  echo "STRIP_FROM_INC_PATH = $PWD $PWD/$work/cmake/generated"
  echo "OUTPUT_DIRECTORY = $work"
  echo "WARN_LOGFILE = $work/warnings.txt"
} | doxygen - || status=$?

if [[ -s "$work/warnings.txt" ]]; then
  cat "$work/warnings.txt"
  echo "API reference: $(grep -cE '(warning|error):' "$work/warnings.txt") warnings"
  exit 1
fi
[[ $status -eq 0 ]] || { echo "API reference: doxygen failed ($status)"; exit 1; }
echo "API reference: $work/html/index.html, no warnings"
