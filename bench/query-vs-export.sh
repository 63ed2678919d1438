#!/usr/bin/env bash
# Times `vaskord-cli sql` of the candidate query (threshold 100, every row
# written as JSON Lines) against `mdb-export` of the whole song table, and
# `vaskord-cli find` (4 song folders, limit 1000) against the query alone
# (vaskord-button-bench --only=query: open, scan, filter, sort, count), in
# alternating runs so that both see the same machine load. Prints each run,
# then the medians of wall time, CPU time and peak memory, and the ratios.
# The song folders hold empty .mpg files for every 200th song, spread over
# the 4 folders, as bench/query-button.sh makes them.
#
#   bench/query-vs-export.sh BUILD_DIR LIBRARY.mdb [RUNS]   (RUNS defaults to 5)
set -euo pipefail
build=${1:?build directory}
library=${2:?library file}
runs=${3:-5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli bench/vaskord-button-bench bench/vaskord-timed-run
cli="$build/cli/vaskord-cli"
query_bench="$build/bench/vaskord-button-bench"
timed_run="$build/bench/vaskord-timed-run"

sql=' Select S_Code,S_NAME,S_Singer1,S_Singer2,S_INPUTCODE,S_CopyDest, S_COUNT,S_INPUTDATE,S_IFUsed from Ok_Song Where S_COUNT<100 order by S_COUNT,S_INPUTCODE,S_Code'

bench_scratch export
bench_song_folders "$library"

echo "library    $library ($(stat -c %s "$library") bytes)"
echo "song files $(find "$root" -name '*.mpg' | wc -l) in 4 folders"
echo "sql        vaskord-cli sql LIBRARY \"$sql\""
echo "find       vaskord-cli find LIBRARY --folder F1 .. --folder F4 --count 100 --limit 1000"
echo "query      vaskord-button-bench --only=query LIBRARY F1 .. F4"
echo "export     mdb-export LIBRARY Ok_Song"
echo
printf '%-4s %-22s %-22s %-22s %-22s\n' run "export wall/cpu/KB" "sql wall/cpu/KB" "find wall/cpu/KB" \
  "query wall/cpu/KB"
: >"$root/times"
for ((run = 1; run <= runs; ++run)); do
  export_t=$(timed mdb-export "$library" Ok_Song)
  sql_t=$(timed "$cli" sql "$library" "$sql")
  find_t=$(timed "$cli" find "$library" "${folder_options[@]}" --count 100 --limit 1000)
  query_t=$(timed "$query_bench" --only=query "$library" "${folders[@]}")
  printf '%-4s %-22s %-22s %-22s %-22s\n' "$run" "$export_t" "$sql_t" "$find_t" "$query_t"
  echo "$export_t $sql_t $find_t $query_t" >>"$root/times"
done

awk -v size="$(stat -c %s "$library")" "$bench_awk_columns"'
  END {
    ew = median(1); ec = median(2); sw = median(4); sc = median(5); sk = median(6)
    fw = median(7); fc = median(8); qw = median(10); qc = median(11)
    printf "\nmedians of %d runs\n", NR
    printf "export     wall %.3f s  cpu %.3f s\n", ew, ec
    printf "sql        wall %.3f s  cpu %.3f s  peak %d KB\n", sw, sc, sk
    printf "find       wall %.3f s  cpu %.3f s\n", fw, fc
    printf "query      wall %.3f s  cpu %.3f s\n", qw, qc
    printf "ratio sql / export     wall %.3f  cpu %.3f\n", sw / ew, sc / ec
    printf "ratio find / query     wall %.3f  cpu %.3f\n", fw / qw, fc / qc
    printf "ratio sql peak / file  %.3f\n", sk * 1024 / size
    # On a virtual machine a run sometimes lands in a slow phase (about 40 %
    # slower for every program alike); the fastest run of each is free of it.
    printf "\nfastest of %d runs (wall)\n", NR
    printf "export %.3f s  sql %.3f s  find %.3f s  query %.3f s\n", least(1), least(4), least(7), least(10)
    printf "ratio sql / export     %.3f\n", least(4) / least(1)
    printf "ratio find / query     %.3f\n", least(7) / least(10)
  }' "$root/times"
