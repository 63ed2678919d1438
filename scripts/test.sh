#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test three times: as built
# for use, in the Debian package build (dpkg-buildpackage with Debian's flags
# and -O3, where GCC warns of things it does not see at -O2; its tests run as
# dh_auto_test), and under AddressSanitizer and UndefinedBehaviorSanitizer.
# The .deb that build made is checked, then installed and tried by its
# autopkgtest. Last, the fuzz targets are built with clang and each runs a
# minute from its seeds. Warnings are errors in every build here.
#
# Each run names the tests it skipped. As root none may skip: tests that need
# an unprivileged user or a second file system arrange them as root, so a
# skip there means a rule that keeps files safe went unchecked.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vaskord_install_packages

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
skips=0

# Lists what ctest skipped in the log of run NAME, and counts it.
list_skips() {
  local skipped count
  skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$logs/$1.log")
  count=$(grep -c . <<<"$skipped" || true)
  echo "Skipped tests ($1): $count"
  [ "$count" -eq 0 ] || sed 's/^/  /' <<<"$skipped"
  skips=$((skips + count))
}

# Runs ctest with the given arguments, then lists what it skipped.
run_tests() {
  local name=$1
  shift
  ctest "$@" --output-on-failure 2>&1 | tee "$logs/$name.log"
  list_skips "$name"
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASKORD_WERROR=ON -DVASKORD_BENCH=ON
cmake --build build -j"$jobs"
run_tests build --test-dir build -j"$jobs"

# The package from the tree's files alone, as from a clean clone (files not
# yet committed but not ignored included), in build-package/.
package_build() {
  local out=$PWD/build-package
  rm -rf "$out"
  mkdir -p "$out/vaskord"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$out/vaskord"
  (cd "$out/vaskord" &&
    DEB_CXXFLAGS_APPEND="-O3 -Werror" DEB_BUILD_OPTIONS="parallel=$jobs terse" \
      dpkg-buildpackage -us -uc -b) 2>&1 | tee "$logs/package.log"
  # dh_auto_test ran ctest: its summary names what it skipped.
  list_skips package
  local version deb
  version=$(dpkg-parsechangelog -l debian/changelog -S Version)
  deb=$(echo "$out"/vaskord_"${version}"_*.deb)
  bash tests/packaging/check_package.sh "$deb" "$version" \
    "$out/vaskord/obj-$(dpkg-architecture -q DEB_HOST_GNU_TYPE)/tests/packaging/libvaskord_dialog_texts_probe.so"
  # autopkgtest installs the package on this system (the null runner): only
  # as root, and purged again after, which must leave none of its files.
  if [ "$(id -u)" -eq 0 ]; then
    autopkgtest "$deb" "$out/vaskord/" -- null
    local owned=() path
    while IFS= read -r path; do
      [ -d "$path" ] || owned+=("$path")
    done < <(dpkg -L vaskord)
    owned+=(/usr/share/doc/vaskord)
    apt-get purge -y -qq vaskord
    for path in "${owned[@]}"; do
      [ ! -e "$path" ] || { echo "FAIL: $path is left after purging the package" >&2; exit 1; }
    done
  else
    echo "Skipped: autopkgtest (installs the package: needs root)"
    skips=$((skips + 1))
  fi
}
package_build

if [ "${VASKORD_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVASKORD_SANITIZE=ON -DVASKORD_WERROR=ON
  cmake --build build-asan -j"$jobs"
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
  run_tests sanitizers --test-dir build-asan -j"$jobs" -LE nosan
fi

# The fuzz targets compile core sources themselves: built here, a change
# cannot break them unseen. Only the targets, not the programs.
if [ "${VASKORD_SKIP_FUZZ:-0}" != 1 ]; then
  cmake -S . -B build-fuzz -DVASKORD_FUZZ=ON -DBUILD_TESTING=OFF -DVASKORD_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j"$jobs" --target vaskord-fuzz
  for target in $(bash fuzz/run.sh --list); do
    VASKORD_FUZZ_TIMEOUT=60 bash fuzz/run.sh build-fuzz 60 "$target"
  done
fi

if [ "$(id -u)" -eq 0 ] && [ "$skips" -ne 0 ]; then
  echo "FAIL: $skips tests skipped although run as root" >&2
  exit 1
fi
