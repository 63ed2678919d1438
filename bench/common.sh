# What the benchmark scripts share: sourced, never run. Each script times
# programs of one build against each other in alternating runs, in a scratch
# folder of its own that goes when the script ends.

# Refuses to start unless each program was built.
bench_need() {
  local build=$1 program
  shift
  for program in "$@"; do
    [ -x "$build/$program" ] || {
      echo "build $build/$program first (cmake -S . -B $build -DVASKORD_BENCH=ON && cmake --build $build --target ${*##*/})" >&2
      exit 2
    }
  done
}

# A scratch folder in $root, removed at exit. $1 names it in /tmp.
bench_scratch() {
  root=$(mktemp -d "/tmp/vaskord-$1-bench.XXXXXX")
  trap 'rm -rf "$root"' EXIT
}

# One timed command: prints "wall_s cpu_s peak_kb", to the millisecond. Needs
# $timed_run and $root.
timed() {
  "$timed_run" "$root/time" "$@" || true
  cat "$root/time"
}

# Four song folders in $root holding an empty .mpg file for every 200th song
# of the library $1, spread over the folders; fills $folders and
# $folder_options (--folder F, for vaskord-cli).
bench_song_folders() {
  local library=$1 i
  folders=()
  folder_options=()
  for i in 1 2 3 4; do
    mkdir -p "$root/歌曲$i"
    folders+=("$root/歌曲$i")
    folder_options+=(--folder "$root/歌曲$i")
  done
  mdb-export -H -Q -d '\t' "$library" Ok_Song | cut -f1 |
    awk 'NR % 200 == 0 && $0 != "" && $0 !~ /\// { print (n++ % 4) + 1 "\t" $0 }' |
    while IFS=$'\t' read -r folder code; do
      : >"$root/歌曲$folder/$code.mpg"
    done
}

# awk functions over a table of runs read into cell[row, column]: the median
# and the least of one column. Put before a program's own rules.
bench_awk_columns='
  function median(column,   values, n, i, j, t) {
    n = 0
    for (i = 1; i <= NR; ++i) values[++n] = cell[i, column]
    for (i = 2; i <= n; ++i)
      for (j = i; j > 1 && values[j - 1] > values[j]; --j) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  function least(column,   i, m) {
    m = cell[1, column]
    for (i = 2; i <= NR; ++i) if (cell[i, column] < m) m = cell[i, column]
    return m
  }
  { for (c = 1; c <= NF; ++c) cell[NR, c] = $c }
'
