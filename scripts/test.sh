#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built for
# use, once under AddressSanitizer and UndefinedBehaviorSanitizer. A Release
# build (-O3, where GCC warns of things it does not see at -O2) is built and
# its package checked. Warnings are errors in every build here.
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

# Runs ctest with the given arguments, then lists what it skipped.
run_tests() {
  local name=$1 skipped count
  shift
  ctest "$@" --output-on-failure 2>&1 | tee "$logs/$name.log"
  skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$logs/$name.log")
  count=$(grep -c . <<<"$skipped" || true)
  echo "Skipped tests ($name): $count"
  [ "$count" -eq 0 ] || sed 's/^/  /' <<<"$skipped"
  skips=$((skips + count))
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASKORD_WERROR=ON -DVASKORD_BENCH=ON
cmake --build build -j"$jobs"
run_tests build --test-dir build -j"$jobs"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVASKORD_WERROR=ON -DVASKORD_BENCH=ON
cmake --build build-release -j"$jobs"
run_tests release --test-dir build-release -R '^package$'

if [ "${VASKORD_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVASKORD_SANITIZE=ON -DVASKORD_WERROR=ON
  cmake --build build-asan -j"$jobs"
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
  run_tests sanitizers --test-dir build-asan -j"$jobs" -LE nosan
fi

if [ "$(id -u)" -eq 0 ] && [ "$skips" -ne 0 ]; then
  echo "FAIL: $skips tests skipped although run as root" >&2
  exit 1
fi
