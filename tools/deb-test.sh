#!/usr/bin/env bash
# Builds the Debian packages (quorvel, libquorvel-dev) and the tarball from the release build,
# shows their contents and control fields, and runs lintian. Then, as root on a machine where
# no quorvel package is installed yet (CI's throwaway machine), installs them with dpkg and
# uses them as a new user would: --version, the man page, bash completion, a C++ program built
# against the installed /usr files with CMake and with pkg-config; removes them and checks that
# nothing is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset deb >/dev/null
cmake --build --preset deb >/dev/null
work=build/deb/packages
rm -rf "$work"
(cd build/deb && cpack -G "DEB;TGZ" -B packages >/dev/null)
version=$(sed -n 's/^project(quorvel VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
tool="$work/quorvel_${version}_${arch}.deb"
dev="$work/libquorvel-dev_${version}_${arch}.deb"
ls "$tool" "$dev" "$work"/quorvel_"$version"_*.tar.gz

for deb in "$tool" "$dev"; do
  echo "--- $deb"
  dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
  dpkg-deb -c "$deb" | awk '{print "  " $6}'
done
echo "--- lintian"
lintian --pedantic --display-info --fail-on error "$tool" "$dev" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$tool" "$dev" >/dev/null 2>&1

if [[ $(id -u) -ne 0 ]] || dpkg-query -W quorvel libquorvel-dev >/dev/null 2>&1; then
  echo "not installing: needs root and a machine without a quorvel package of its own"
  exit 0
fi

echo "--- dpkg -i"
DEBIAN_FRONTEND=noninteractive dpkg -i "$tool" "$dev" >/dev/null
trap 'dpkg -r quorvel libquorvel-dev >/dev/null 2>&1 || true' EXIT
/usr/bin/quorvel --version
man -w quorvel
sample="$work/sample.map"
build/deb/tests/support/quorvel-make-sample-map "$sample"
quorvel tags "$sample" --class bitm --format csv

# Completion in a non-interactive bash, from where Debian's completion loader finds it.
bash --norc --noprofile -c '
  source /usr/share/bash-completion/completions/quorvel
  COMP_WORDS=(quorvel ta); COMP_CWORD=1; _quorvel; [[ "${COMPREPLY[*]}" == tags ]]
  COMP_WORDS=(quorvel tags --for); COMP_CWORD=2; _quorvel; [[ "${COMPREPLY[*]}" == --format ]]
  COMP_WORDS=(quorvel tags --format ""); COMP_CWORD=3; _quorvel
  [[ "${COMPREPLY[*]}" == "text json csv" ]]' && echo "bash completion: commands, options, formats"

consumer=build/deb/consumer
rm -rf "$consumer"
cmake -S tests/package -B "$consumer" -G Ninja >/dev/null
cmake --build "$consumer" >/dev/null
"$consumer/consumer" "$sample" "$consumer/tree" | grep -q 'extracted 7 files'
c++ -std=c++17 tests/package/main.cpp $(pkg-config --cflags --libs quorvel) -o "$consumer/consumer-pc"
"$consumer/consumer-pc" "$sample" "$consumer/tree-pc" | grep -q 'extracted 7 files'
echo "a C++ program built against /usr with find_package and with pkg-config read the sample map"

echo "--- dpkg -r"
installed=$(dpkg -L quorvel libquorvel-dev | sort -u)
dpkg -r quorvel libquorvel-dev >/dev/null
trap - EXIT
left=0
while IFS= read -r path; do
  [[ -f "$path" || -L "$path" ]] && { echo "left behind: $path"; left=1; }
done <<<"$installed"
[[ $left -eq 0 ]] && echo "removed: no file of the packages is left"
[[ $left -eq 0 ]]
