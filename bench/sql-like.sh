#!/usr/bin/env bash
# Times `vaskord-cli sql` on the song library for LIKE in both of Access's
# wildcard sets, against `select *` of the same table, in alternating runs
# so that all see the same machine load. The two patterned scans ask the
# same of every row, once in ANSI-89 and once in ANSI-92 wildcards; the list
# scan tests [charlist] and [!charlist] on three columns:
#   like89 S_NAME like '*爱*' or S_Singer1 like '*伟*' or S_Singer2 like '?芳*'
#          or S_INPUTCODE like '*a*b*c*'                  (--like-mode 89)
#   like92 the same with % and _                           (--like-mode 92)
#   lists  S_Code like '1[0-4]#[!5-9]*' or S_INPUTCODE like '[a-c]*[!x-z]'
#          or S_Singer1 like '[张王李]*'                    (--like-mode 89)
# Prints each run, then the medians of wall time, CPU time and peak memory,
# and the ratios to `select *`.
#
#   bench/sql-like.sh BUILD_DIR LIBRARY.mdb [RUNS]   (RUNS defaults to 5)
set -euo pipefail
build=${1:?build directory}
library=${2:?library file}
runs=${3:-5}
source "$(dirname "$0")/common.sh"
bench_need "$build" cli/vaskord-cli bench/vaskord-timed-run
cli="$build/cli/vaskord-cli"
timed_run="$build/bench/vaskord-timed-run"

all='select * from Ok_Song'
like89="select * from Ok_Song where S_NAME like '*爱*' or S_Singer1 like '*伟*' or S_Singer2 like '?芳*' or S_INPUTCODE like '*a*b*c*'"
like92="select * from Ok_Song where S_NAME like '%爱%' or S_Singer1 like '%伟%' or S_Singer2 like '_芳%' or S_INPUTCODE like '%a%b%c%'"
lists="select * from Ok_Song where S_Code like '1[0-4]#[!5-9]*' or S_INPUTCODE like '[a-c]*[!x-z]' or S_Singer1 like '[张王李]*'"

bench_scratch like

echo "library $library ($(stat -c %s "$library") bytes)"
printf '%s\n' "all     $all" "like89  $like89" "like92  $like92" "lists   $lists"
for mode in 89 92; do
  query=$like89
  [ $mode = 92 ] && query=$like92
  echo "like$mode rows $("$cli" sql "$library" --like-mode $mode "$query" | wc -l)"
done
echo "lists rows  $("$cli" sql "$library" --like-mode 89 "$lists" | wc -l)"
echo
printf '%-4s %-22s %-22s %-22s %-22s\n' run "all wall/cpu/KB" "like89 wall/cpu/KB" "like92 wall/cpu/KB" "lists wall/cpu/KB"
: >"$root/times"
for ((run = 1; run <= runs; ++run)); do
  a=$(timed "$cli" sql "$library" "$all")
  s=$(timed "$cli" sql "$library" --like-mode 89 "$like89")
  p=$(timed "$cli" sql "$library" --like-mode 92 "$like92")
  l=$(timed "$cli" sql "$library" --like-mode 89 "$lists")
  printf '%-4s %-22s %-22s %-22s %-22s\n' "$run" "$a" "$s" "$p" "$l"
  echo "$a $s $p $l" >>"$root/times"
done

awk "$bench_awk_columns"'
  END {
    printf "\nmedians of %d runs\n", NR
    printf "all     wall %.3f s  cpu %.3f s  peak %d KB\n", median(1), median(2), median(3)
    printf "like89  wall %.3f s  cpu %.3f s  peak %d KB\n", median(4), median(5), median(6)
    printf "like92  wall %.3f s  cpu %.3f s  peak %d KB\n", median(7), median(8), median(9)
    printf "lists   wall %.3f s  cpu %.3f s  peak %d KB\n", median(10), median(11), median(12)
    printf "ratio like89 / all  wall %.3f  cpu %.3f\n", median(4) / median(1), median(5) / median(2)
    printf "ratio like92 / all  wall %.3f  cpu %.3f\n", median(7) / median(1), median(8) / median(2)
    printf "ratio lists / all   wall %.3f  cpu %.3f\n", median(10) / median(1), median(11) / median(2)
  }' "$root/times"
