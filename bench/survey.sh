#!/usr/bin/env bash
# Times `vaskord-cli survey` (8 thresholds, orphans, missing songs, extra
# copies) against one `vaskord-cli find` that lists every song the survey's
# highest threshold covers (threshold 100, no practical limit), and, for
# comparison, one at the default threshold 1, in alternating runs so that all
# see the same machine load. The 4 song folders hold 100,000 empty .mpg files
# each: every song's file in one folder (song i in folder i mod 4), 20,000
# extra copies and 5,000 files of no song per folder. The folders are made
# in a temporary folder and removed at the end.
#
#   bench/survey.sh BUILD_DIR LIBRARY.mdb [RUNS]   (RUNS defaults to 5)
set -euo pipefail
build=${1:?build directory}
library=${2:?library file}
runs=${3:-5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli bench/vaskord-timed-run
cli="$build/cli/vaskord-cli"
timed_run="$build/bench/vaskord-timed-run"

bench_scratch survey
folder_options=()
for i in 1 2 3 4; do
  mkdir -p "$root/歌曲$i"
  folder_options+=(--folder "$root/歌曲$i")
done
"$cli" sql "$library" "select S_Code from Ok_Song" >"$root/codes.json"
python3 - "$root" "$root/codes.json" <<'PY'
import json, os, sys
root, codes = sys.argv[1], sys.argv[2]
songs = [json.loads(line)["S_Code"] for line in open(codes, encoding="utf-8")]
songs = [c for c in songs if c and "/" not in c and c not in (".", "..")]
per_folder = [[] for _ in range(4)]
for i, code in enumerate(songs):
    per_folder[i % 4].append(code + ".mpg")
for f in range(4):
    # Copies of songs that live in the next folder, then files of no song.
    source = per_folder[(f + 1) % 4]
    extra = [name for name in source[:20000]]
    orphans = ["无主%06d.mpg" % (f * 100000 + n) for n in range(100000 - len(per_folder[f]) - len(extra))]
    folder = os.path.join(root, "歌曲%d" % (f + 1))
    for name in per_folder[f] + extra + orphans:
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
PY


echo "library    $library ($(stat -c %s "$library") bytes)"
for i in 1 2 3 4; do
  echo "folder $i   $(ls -U "$root/歌曲$i" | wc -l) files"
done
echo "survey     vaskord-cli survey LIBRARY --folder F1 .. --folder F4"
echo "find       vaskord-cli find LIBRARY --folder F1 .. --folder F4 --count 100 --limit 1000000"
echo "find1      vaskord-cli find LIBRARY --folder F1 .. --folder F4 --limit 1000000"
echo
printf '%-4s %-24s %-24s %-24s\n' run "survey wall/cpu/KB" "find wall/cpu/KB" "find1 wall/cpu/KB"
: >"$root/times"
for ((run = 1; run <= runs; ++run)); do
  survey_t=$(timed "$cli" survey "$library" "${folder_options[@]}")
  find_t=$(timed "$cli" find "$library" "${folder_options[@]}" --count 100 --limit 1000000)
  find1_t=$(timed "$cli" find "$library" "${folder_options[@]}" --limit 1000000)
  printf '%-4s %-24s %-24s %-24s\n' "$run" "$survey_t" "$find_t" "$find1_t"
  echo "$survey_t $find_t $find1_t" >>"$root/times"
done
echo
"$cli" survey "$library" "${folder_options[@]}"

awk "$bench_awk_columns"'
  END {
    sw = median(1); sc = median(2); fw = median(4); fc = median(5); gw = median(7); gc = median(8)
    printf "\nmedians of %d runs\n", NR
    printf "survey     wall %.3f s  cpu %.3f s\n", sw, sc
    printf "find       wall %.3f s  cpu %.3f s\n", fw, fc
    printf "find1      wall %.3f s  cpu %.3f s\n", gw, gc
    printf "ratio survey / find    wall %.3f  cpu %.3f\n", sw / fw, sc / fc
    printf "ratio survey / find1   wall %.3f  cpu %.3f\n", sw / gw, sc / gc
  }' "$root/times"
