#!/usr/bin/env bash
# Renders each man page as man shows it on a UTF-8 terminal and refuses what
# reads badly in Chinese: a warning of the formatter, a space beside a
# full-width mark (man joins source lines with a space), two spaces inside a
# line of prose, a Latin word hyphenated across two lines.
# Usage: check_man_pages.sh PAGE...
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

render() {  # page output width
  LC_ALL=C.UTF-8 MANWIDTH=$3 man --warnings -E UTF-8 -l "$1" 2>"$scratch/warnings" |
    col -b >"$2"
  [ ! -s "$scratch/warnings" ] ||
    fail "$(basename "$page") at $3 columns: $(tr '\n' '|' <"$scratch/warnings")"
  # The header and footer lines space their three parts apart.
  sed -i '1d;$d' "$2"
}
# Lines that break these rules, with their page and number.
offending() {  # rendered pattern
  grep -nP -- "$2" "$1" | sed "s|^|$(basename "$page"): |" || true
}

# Where a line breaks depends on the terminal's width, and so does where a
# joined source line shows its space: a few widths.
for page in "$@"; do
  sed '/^\.nf/,/^\.fi/d' "$page" >"$scratch/prose.1"
  for width in 64 80 100; do
    render "$page" "$scratch/page" "$width"
    marks='。，：；、！？（）'
    bad=$(offending "$scratch/page" "\\S [$marks]|[$marks] ")
    [ -z "$bad" ] || fail "a space beside a full-width mark at $width columns:"$'\n'"$bad"
    bad=$(offending "$scratch/page" '‐$|[A-Za-z]-$')
    [ -z "$bad" ] || fail "a word hyphenated at a line end at $width columns:"$'\n'"$bad"

    # Prose only: the examples are set as typed, and a short tag of a list
    # stands on its body's line, padded to the body's indent.
    render "$scratch/prose.1" "$scratch/prose" "$width"
    bad=$(offending "$scratch/prose" '^(?! {7}\S{1,5} +(?<=^.{14})\S)\s*\S.*\S  +\S')
    [ -z "$bad" ] || fail "two spaces inside a line at $width columns:"$'\n'"$bad"
  done
done
[ "$failures" -eq 0 ]
