#!/usr/bin/env bash
# Times `vaskord-cli sql` on the song library for subqueries that refer to
# the outer row, against `select *` of the same table, in alternating runs
# so that all see the same machine load:
#   in        songs whose code another row holds with another copy place
#             (IN whose only link to the outer row is an inequality: the
#             subquery runs once and is looked up by the IN item)
#   notexists songs no other copy of which has more requests (NOT EXISTS
#             with an equality and an inequality to the outer row)
# Prints each run, then the medians of wall time and peak memory, the ratios
# to `select *` and the peak memory against the file's size.
#
#   bench/sql-correlated.sh BUILD_DIR LIBRARY.mdb [RUNS]   (RUNS defaults to 5)
set -euo pipefail
build=${1:?build directory}
library=${2:?library file}
runs=${3:-5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli bench/vaskord-timed-run
cli="$build/cli/vaskord-cli"
timed_run="$build/bench/vaskord-timed-run"

all='select * from Ok_Song'
in='select a.S_Code, a.S_NAME, a.S_CopyDest from Ok_Song a where a.S_Code in (select b.S_Code from Ok_Song b where b.S_CopyDest <> a.S_CopyDest)'
notexists='select a.S_Code, a.S_COUNT from Ok_Song a where not exists (select * from Ok_Song b where b.S_Code = a.S_Code and b.S_COUNT > a.S_COUNT)'

bench_scratch correlated

echo "library $library ($(stat -c %s "$library") bytes)"
printf '%s\n' "all        $all" "in         $in" "notexists  $notexists"
"$cli" sql "$library" "$in" | wc -l | sed 's/^/in rows /'
"$cli" sql "$library" "$notexists" | wc -l | sed 's/^/notexists rows /'
echo
printf '%-4s %-22s %-22s %-22s\n' run "all wall/cpu/KB" "in wall/cpu/KB" "notexists wall/cpu/KB"
: >"$root/times"
for ((run = 1; run <= runs; ++run)); do
  a=$(timed "$cli" sql "$library" "$all")
  i=$(timed "$cli" sql "$library" "$in")
  n=$(timed "$cli" sql "$library" "$notexists")
  printf '%-4s %-22s %-22s %-22s\n' "$run" "$a" "$i" "$n"
  echo "$a $i $n" >>"$root/times"
done

awk -v size="$(stat -c %s "$library")" "$bench_awk_columns"'
  END {
    aw = median(1); iw = median(4); nw = median(7)
    printf "\nmedians of %d runs\n", NR
    printf "all        wall %.3f s  cpu %.3f s  peak %d KB\n", aw, median(2), median(3)
    printf "in         wall %.3f s  cpu %.3f s  peak %d KB\n", iw, median(5), median(6)
    printf "notexists  wall %.3f s  cpu %.3f s  peak %d KB\n", nw, median(8), median(9)
    printf "ratio in / all         %.3f   (goal: at most 2)\n", iw / aw
    printf "ratio notexists / all  %.3f   (goal: at most 2)\n", nw / aw
    printf "peak / file            all %.3f  in %.3f  notexists %.3f\n",
      median(3) * 1024 / size, median(6) * 1024 / size, median(9) * 1024 / size
  }' "$root/times"
