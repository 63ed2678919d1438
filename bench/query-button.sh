#!/usr/bin/env bash
# Measures the whole query button (candidate query + listing pass) on a song
# library with 4 song folders holding empty .mpg files for 0.5 % of its songs
# (every 200th song, spread over the folders), threshold 100 and limit 1000.
# Prints the benchmark's wall times and its own file-system call counts, then
# the system calls of each phase counted by strace -c -f.
#
#   bench/query-button.sh LIBRARY.mdb [BUILD_DIR]   (BUILD_DIR defaults to build)
set -euo pipefail
library=${1:?library file}
build=${2:-build}
source "$(dirname "$0")/common.sh"
bench_need "$build" bench/vaskord-button-bench
bench="$build/bench/vaskord-button-bench"

bench_scratch button
bench_song_folders "$library"
echo "song files           $(find "$root" -name '*.mpg' | wc -l) in ${#folders[@]} folders under $root"

"$bench" "$library" "${folders[@]}"

if command -v strace >/dev/null; then
  echo "system calls (strace -c -f), per phase run once:"
  for phase in query finder per-row; do
    strace -c -f -o "$root/strace.$phase" "$bench" --only=$phase "$library" "${folders[@]}" >/dev/null
    awk -v phase="$phase" '
      $NF ~ /^(stat|lstat|newfstatat|statx|fstatat64|openat|open|getdents64|getdents)$/ { fs += $4 }
      $NF == "total" { total = $4 }
      END { printf "  %-8s total %9d   path and folder calls (stat family, open, getdents) %9d\n", phase, total, fs }
    ' "$root/strace.$phase"
  done
fi
