#!/usr/bin/env bash
# Runs one fuzz target for a bounded time, seeded from the tree. Findings
# land in the build directory as crash-*/timeout-* files.
#
#   fuzz/run.sh BUILD_DIR [SECONDS] [TARGET]
#     TARGET: library (default) and library-file (the shipped libraries and
#     earlier findings as seeds), sql, dates, criteria, restore,
#     restore-steps (seeds and dictionaries in fuzz/seeds/)
#   fuzz/run.sh --list: the targets, one a line
#   VASKORD_FUZZ_MAX_LEN: largest input of the library target, default 300000;
#   larger seeds are cut, which tries the truncation checks.
#   VASKORD_FUZZ_TIMEOUT: seconds one input may take, default 20; raise it on
#   a busy machine, where a niced run waits longer than that for the CPU.
set -euo pipefail
if [ "${1:-}" = --list ]; then
  printf '%s\n' library library-file sql dates criteria restore restore-steps
  exit 0
fi
build=$(cd "${1:?build directory configured with -DVASKORD_FUZZ=ON}" && pwd)
seconds=${2:-600}
target=${3:-library}
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/seeds
corpus=$build/fuzz-corpus
[ "$target" = library ] || corpus+="-$target"
mkdir -p "$corpus"
options=(-timeout="${VASKORD_FUZZ_TIMEOUT:-20}" -rss_limit_mb=4096 -close_fd_mask=2 -print_final_stats=1
         -max_total_time="$seconds" -artifact_prefix="$build/$target-")

# One seed file per line of a seed list, with an optional leading byte.
seed_lines() {  # list, prefix byte (octal escape) or ""
  local n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    printf "$2%s" "$line" >"$corpus/seed-${3:-}$n"
  done <"$1"
}

case $target in
  library | library-file)
    cp -n "$here"/../tests/fixtures/*.mdb "$here"/../tests/fixtures/real/* \
      "$here"/../tests/data/fuzz-findings/*.mdb "$corpus"/ 2>/dev/null || true
    options+=(-max_len="${VASKORD_FUZZ_MAX_LEN:-300000}")
    ;;
  sql)
    seed_lines "$seeds/sql.txt" ""
    options+=(-dict="$seeds/sql.dict" -max_len=4096)
    ;;
  dates)
    # The first byte picks the locale: every seed text in each of 16.
    for locale in $(seq 0 15); do
      seed_lines "$seeds/dates.txt" "\\$(printf %03o "$locale")" "$locale-"
    done
    options+=(-max_len=256)
    ;;
  criteria)
    # The first byte ticks code, name, singer; NUL bytes part their texts.
    seed_lines "$seeds/criteria.txt" "\\001" code-
    seed_lines "$seeds/criteria.txt" "\\002\\000" name-
    seed_lines "$seeds/criteria.txt" "\\004\\000\\000" singer-
    seed_lines "$seeds/criteria.txt" "\\007" all-
    options+=(-dict="$seeds/sql.dict" -max_len=4096)
    ;;
  restore-steps)
    cp -n "$seeds"/restore-steps/* "$corpus"/ 2>/dev/null || true
    # LeakSanitizer reads /proc, which the target's sandbox has not.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    options+=(-dict="$seeds/restore-steps.dict" -max_len=4096)
    ;;
  restore)
    cp -n "$seeds"/restore/* "$corpus"/ 2>/dev/null || true
    options+=(-dict="$seeds/restore.dict" -max_len=8192)
    ;;
  *)
    echo "unknown target: $target" >&2
    exit 2
    ;;
esac

cd "$build"
"./fuzz/vaskord-fuzz-$target" "$corpus" "${options[@]}"
