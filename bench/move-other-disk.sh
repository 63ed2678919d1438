#!/usr/bin/env bash
# Times vaskord-cli moving 1,000 song files of 1 MiB onto another disk
# (delete --move-to, each copy on disk before its original goes) against
# `mv` of the same files followed by one `sync`, and prints both times and
# their ratio. Both disks are ext4 images on loop devices, so the figures do
# not depend on the disks the machine has. Run by hand, as root (the mounts
# live in a private mount namespace and go with the script):
#   bash bench/move-other-disk.sh [build-dir] [runs]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-3}
cli=$build/cli/vaskord-cli
library=$(realpath "$(dirname "$0")/../tests/fixtures/songs-demo.mdb")
[ -x "$cli" ] || { echo "build vaskord-cli first: $cli" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run as root (mounts two loop disks)" >&2; exit 2; }

if [ "${VASKORD_BENCH_INNER:-}" != 1 ]; then
  VASKORD_BENCH_INNER=1 exec unshare -m bash "$0" "$build" "$runs"
fi
mount --make-rprivate /
work=$(mktemp -d)
cleanup() {
  umount "$work/甲" "$work/乙" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/甲" "$work/乙"
for disk in 甲 乙; do
  truncate -s 1600M "$work/$disk.img"
  mkfs.ext4 -q -F "$work/$disk.img"
  mount -o loop "$work/$disk.img" "$work/$disk"
done

songs=$work/甲/歌曲
# The 1,000 songs the query lists once every song has a file.
mkdir -p "$songs"
"$cli" sql "$library" "select S_Code from Ok_Song" |
  sed 's/.*"S_Code":"\([^"]*\)".*/\1/' | grep -v / | while read -r code; do
    : >"$songs/$code.mpg"
  done
mapfile -t names < <("$cli" find "$library" --folder "$songs" --count 100 --limit 1000 2>/dev/null |
  sed 's/.*"path":"\([^"]*\)".*/\1/' | xargs -d '\n' -n1 basename | sort -u)

# Fresh song files, the other disk emptied, everything on disk and out of
# the page cache, so every run starts alike.
prepare() {
  rm -rf "$songs" "$work/乙/保存" "$work/乙/mv"
  mkdir -p "$songs" "$work/乙/保存" "$work/乙/mv"
  for name in "${names[@]}"; do
    head -c 1048576 /dev/urandom >"$songs/$name"
  done
  sync
  echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
}

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

moveTimes=() mvTimes=()
for ((run = 1; run <= runs; ++run)); do
  prepare
  moveTimes+=("$(seconds "$cli" delete "$library" --folder "$songs" --count 100 --limit 1000 \
    --yes --move-to "$work/乙/保存")")
  left=$(find "$songs" -name '*.mpg' | wc -l)
  [ "$left" -eq 0 ] || echo "warning: $left song files stayed: $(tail -3 "$work/err")" >&2
  prepare
  mvTimes+=("$(seconds sh -c 'mv "$1"/*.mpg "$2"/ && sync' sh "$songs" "$work/乙/mv")")
done
move=$(median "${moveTimes[@]}")
mv=$(median "${mvTimes[@]}")
printf 'files: %d x 1 MiB, runs: %d (medians)\n' "${#names[@]}" "$runs"
printf 'vaskord-cli delete --move-to  %6.2f s  (runs: %s)\n' "$move" "${moveTimes[*]}"
printf 'mv + sync                     %6.2f s  (runs: %s)\n' "$mv" "${mvTimes[*]}"
printf 'ratio                         %6.2f\n' "$(echo "scale=4; $move / $mv" | bc)"
