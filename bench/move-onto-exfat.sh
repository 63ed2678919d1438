#!/usr/bin/env bash
# Times vaskord-cli moving 1,000 song files of 1 MiB onto an exFAT disk
# (delete --move-to: exFAT has neither RENAME_NOREPLACE nor hard links, and
# through exfat-fuse only an fsync of each file reaches the disk) against
# `cp` of the same files onto the same disk followed by one `sync`, and
# prints both times and their ratio. The songs are on an ext4 image, the
# keeping folder on an exFAT image mounted by exfat-fuse, both on loop
# devices, so the figures do not depend on the machine's disks. Run by hand,
# as root (the mounts live in a private mount namespace and go with the
# script):
#   bash bench/move-onto-exfat.sh [build-dir] [runs]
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
exfatDevice=
cleanup() {
  umount "$work/歌曲盘" 2>/dev/null || true
  umount "$work/exfat" 2>/dev/null || true
  [ -z "$exfatDevice" ] || losetup -d "$exfatDevice" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/歌曲盘" "$work/exfat"
truncate -s 1600M "$work/songs.img"
mkfs.ext4 -q -F "$work/songs.img"
mount -o loop "$work/songs.img" "$work/歌曲盘"
truncate -s 2600M "$work/exfat.img"
mkfs.exfat -q "$work/exfat.img" >/dev/null 2>&1 || mkfs.exfat "$work/exfat.img" >/dev/null
exfatDevice=$(losetup -f --show "$work/exfat.img")
mount.exfat-fuse "$exfatDevice" "$work/exfat" >/dev/null 2>&1

songs=$work/歌曲盘/歌曲
# The 1,000 songs the query lists once every song has a file.
mkdir -p "$songs"
"$cli" sql "$library" "select S_Code from Ok_Song" |
  sed 's/.*"S_Code":"\([^"]*\)".*/\1/' | grep -v / | while read -r code; do
    : >"$songs/$code.mpg"
  done
mapfile -t names < <("$cli" find "$library" --folder "$songs" --count 100 --limit 1000 2>/dev/null |
  sed 's/.*"path":"\([^"]*\)".*/\1/' | xargs -d '\n' -n1 basename | sort -u)

# Fresh song files, the exFAT disk emptied, everything on disk and out of
# the page cache, so every run starts alike.
prepare() {
  rm -rf "$songs" "$work/exfat/保存" "$work/exfat/cp"
  mkdir -p "$songs" "$work/exfat/保存" "$work/exfat/cp"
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

moveTimes=() cpTimes=()
for ((run = 1; run <= runs; ++run)); do
  prepare
  moveTimes+=("$(seconds "$cli" delete "$library" --folder "$songs" --count 100 --limit 1000 \
    --yes --move-to "$work/exfat/保存")")
  left=$(find "$songs" -name '*.mpg' | wc -l)
  [ "$left" -eq 0 ] || echo "warning: $left song files stayed: $(tail -3 "$work/err")" >&2
  prepare
  cpTimes+=("$(seconds sh -c 'cp "$1"/*.mpg "$2"/ && sync' sh "$songs" "$work/exfat/cp")")
done
move=$(median "${moveTimes[@]}")
cp=$(median "${cpTimes[@]}")
printf 'files: %d x 1 MiB onto exFAT (exfat-fuse), runs: %d (medians)\n' "${#names[@]}" "$runs"
printf 'vaskord-cli delete --move-to  %6.2f s  (runs: %s)\n' "$move" "${moveTimes[*]}"
printf 'cp + sync                     %6.2f s  (runs: %s)\n' "$cp" "${cpTimes[*]}"
printf 'ratio                         %6.2f\n' "$(echo "scale=4; $move / $cp" | bc)"
