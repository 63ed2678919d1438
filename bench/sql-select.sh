#!/usr/bin/env bash
# Times `vaskord-cli sql` on the song library for the SELECTs beyond the
# candidate query, against `select *` of the same table, in alternating runs
# so that all see the same machine load:
#   group  select S_Singer1, count(*) from Ok_Song group by S_Singer1
#   join   Ok_Song joined on S_Code with the 9,702 rows of Ok_Song whose
#          S_COUNT is 4 to 7 (the library holds one table; the WHERE term on
#          the second side is applied as that side is read, so the join meets
#          a 10k-row table)
#   sorted a computed condition and ORDER BY text over the whole table
# Prints each run, then the medians of wall time and peak memory, the ratios
# to `select *` and the peak memory against the file's size.
#
#   bench/sql-select.sh BUILD_DIR LIBRARY.mdb [RUNS]   (RUNS defaults to 5)
set -euo pipefail
build=${1:?build directory}
library=${2:?library file}
runs=${3:-5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli bench/vaskord-timed-run
cli="$build/cli/vaskord-cli"
timed_run="$build/bench/vaskord-timed-run"

all='select * from Ok_Song'
group='select S_Singer1, count(*) from Ok_Song group by S_Singer1'
join='select a.S_Code, a.S_NAME, b.S_Singer1, b.S_COUNT from Ok_Song AS a INNER JOIN Ok_Song AS b ON a.S_Code = b.S_Code where b.S_COUNT between 4 and 7'
sorted='select S_Code, S_NAME, S_COUNT * 2 AS twice from Ok_Song where S_COUNT * 1 < 100 order by S_NAME, 3 desc'

bench_scratch sql

echo "library $library ($(stat -c %s "$library") bytes)"
printf '%s\n' "all     $all" "group   $group" "join    $join" "sorted  $sorted"
"$cli" sql "$library" "select count(*) from Ok_Song where S_COUNT between 4 and 7" | sed 's/^/join table rows /'
echo
printf '%-4s %-22s %-22s %-22s %-22s\n' run "all wall/cpu/KB" "group wall/cpu/KB" "join wall/cpu/KB" "sorted wall/cpu/KB"
: >"$root/times"
for ((run = 1; run <= runs; ++run)); do
  a=$(timed "$cli" sql "$library" "$all")
  g=$(timed "$cli" sql "$library" "$group")
  j=$(timed "$cli" sql "$library" "$join")
  s=$(timed "$cli" sql "$library" "$sorted")
  printf '%-4s %-22s %-22s %-22s %-22s\n' "$run" "$a" "$g" "$j" "$s"
  echo "$a $g $j $s" >>"$root/times"
done

awk -v size="$(stat -c %s "$library")" "$bench_awk_columns"'
  END {
    aw = median(1); gw = median(4); jw = median(7); sw = median(10)
    printf "\nmedians of %d runs\n", NR
    printf "all     wall %.3f s  peak %d KB\n", aw, median(3)
    printf "group   wall %.3f s  peak %d KB\n", gw, median(6)
    printf "join    wall %.3f s  peak %d KB\n", jw, median(9)
    printf "sorted  wall %.3f s  peak %d KB\n", sw, median(12)
    printf "ratio group / all   %.3f   (goal: at most 1)\n", gw / aw
    printf "ratio join / all    %.3f   (goal: at most 2)\n", jw / aw
    printf "ratio sorted / all  %.3f\n", sw / aw
    printf "peak / file         all %.3f  group %.3f  join %.3f  sorted %.3f   (goal: at most 2)\n",
      median(3) * 1024 / size, median(6) * 1024 / size, median(9) * 1024 / size, median(12) * 1024 / size
  }' "$root/times"
