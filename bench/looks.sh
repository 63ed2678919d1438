#!/usr/bin/env bash
# Counts the looks at files (stat calls by name) and the folder reads
# (getdents64 calls) of vaskord-cli's commands over the whole song disk,
# against a plain listing of the same folders, and of `survey` against one
# `find --count 100 --limit 1000000`. On a network share each look and each
# read is a round trip: the figures, times an assumed cost per round trip,
# stand in for a share that adds a delay to each (no FUSE file system is
# needed). The 4 song folders hold an empty .mpg file for every song of the
# library (song i in folder i mod 4), COPIES extra copies in the next folder
# and 2 files of no song per folder. Made in a temporary folder, removed at
# the end. Needs strace.
#
#   bench/looks.sh BUILD_DIR [LIBRARY.mdb] [COPIES] [MS_PER_LOOK]
#   (LIBRARY defaults to tests/fixtures/songs-demo.mdb, COPIES to 300,
#   MS_PER_LOOK to 0.5)
set -euo pipefail
build=${1:?build directory}
library=${2:-$(realpath "$(dirname "$0")/../tests/fixtures/songs-demo.mdb")}
copies=${3:-300}
ms=${4:-0.5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli
command -v strace >/dev/null || {
  echo "strace is needed" >&2
  exit 2
}
cli="$build/cli/vaskord-cli"

bench_scratch looks
folders=()
folder_options=()
for i in 1 2 3 4; do
  mkdir -p "$root/歌曲$i"
  folders+=("$root/歌曲$i")
  folder_options+=(--folder "$root/歌曲$i")
done
"$cli" sql "$library" "select S_Code from Ok_Song" >"$root/codes.json"
python3 - "$root" "$root/codes.json" "$copies" <<'PY'
import json, os, sys
root, codes, copies = sys.argv[1], sys.argv[2], int(sys.argv[3])
songs = [json.loads(line)["S_Code"] for line in open(codes, encoding="utf-8")]
songs = sorted({c for c in songs if c and "/" not in c and c not in (".", "..")})
for i, code in enumerate(songs):
    folder = os.path.join(root, "歌曲%d" % (i % 4 + 1))
    os.close(os.open(os.path.join(folder, code + ".mpg"), os.O_CREAT | os.O_WRONLY, 0o644))
for i, code in enumerate(songs[:copies]):
    folder = os.path.join(root, "歌曲%d" % ((i + 1) % 4 + 1))
    os.close(os.open(os.path.join(folder, code + ".mpg"), os.O_CREAT | os.O_WRONLY, 0o644))
for f in range(4):
    for n in range(2):
        name = "无主%d.mpg" % n
        os.close(os.open(os.path.join(root, "歌曲%d" % (f + 1), name), os.O_CREAT | os.O_WRONLY, 0o644))
PY

# "looks reads" of one command: stat calls by name (a look at an open
# handle, AT_EMPTY_PATH, costs no lookup and is left out), folder reads.
looks() {
  strace -f -qq -o "$root/strace" -e trace=stat,lstat,newfstatat,statx,getdents64 "$@" \
    >/dev/null 2>&1 || true
  awk '
    /(^|[ ])(stat|lstat|newfstatat|statx)\(/ && !/AT_EMPTY_PATH/ { ++looks }
    /getdents64\(/ { ++reads }
    END { print looks + 0, reads + 0 }' "$root/strace"
}

echo "library    $library"
total=0
for f in "${folders[@]}"; do
  n=$(ls -U "$f" | wc -l)
  total=$((total + n))
done
echo "folders    4, $total files ($copies extra copies, 8 files of no song)"
echo "cost       $ms ms per look or folder read, as on a share"
echo
printf '%-44s %8s %8s %10s\n' command looks reads "share s"
row() {
  local name=$1
  shift
  read -r l r < <(looks "$@")
  printf '%-44s %8d %8d %10.2f\n' "$name" "$l" "$r" "$(echo "($l + $r) * $ms / 1000" | bc -l)"
  echo "$name $l $r" >>"$root/rows"
}
: >"$root/rows"
row "ls -U (plain listing)" ls -U "${folders[@]}"
row "find -printf %s (listing with sizes)" find "${folders[@]}" -maxdepth 1 -type f -printf '%s\n'
row "vaskord-cli orphans" "$cli" orphans "$library" "${folder_options[@]}"
row "vaskord-cli copies" "$cli" copies "$library" "${folder_options[@]}"
row "vaskord-cli missing" "$cli" missing "$library" "${folder_options[@]}"
row "vaskord-cli survey" "$cli" survey "$library" "${folder_options[@]}"
row "vaskord-cli find --count 100 --limit 1000000" \
  "$cli" find "$library" "${folder_options[@]}" --count 100 --limit 1000000
awk '
  { cost[$1 " " $2] = $(NF - 1) + $NF }
  END {
    plain = cost["ls -U"]
    printf "\nratio orphans / plain listing   %.2f\n", cost["vaskord-cli orphans"] / plain
    printf "ratio survey / plain listing    %.2f\n", cost["vaskord-cli survey"] / plain
    printf "ratio survey / find --count 100 %.2f\n", cost["vaskord-cli survey"] / cost["vaskord-cli find"]
  }' "$root/rows"
