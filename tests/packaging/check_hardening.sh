#!/usr/bin/env bash
# Checks ELF programs for the hardening Debian builds its own programs with:
# position-independent, stack protector, FORTIFY (checked libc calls in place
# of plain ones), read-only relocations resolved at start (RELRO and
# BIND_NOW), and on x86-64 control flow integrity (every object built with
# -fcf-protection, so the linker marks the program for IBT and shadow
# stacks). Prints one line per check, as hardening-check does, and exits
# non-zero when a program lacks any of them.
#
# The linker marks a program only when every object in it is marked, the C
# library's start files (Scrt1.o, crti.o) too. Debian 12's are not: there no
# program is marked, however it was compiled, and the check says so rather
# than fail. `check_hardening.sh --cfi-possible` tells whether the start
# files allow it (exit 0) or not (1), for hardening-check's --nocfprotection.
# Usage: check_hardening.sh PROGRAM...
set -euo pipefail
failures=0

cfi_possible() {
  local file
  for file in Scrt1.o crti.o crtn.o; do
    readelf -nW "$(${CC:-cc} -print-file-name=$file)" 2>/dev/null |
      grep -q 'x86 feature: IBT, SHSTK' || return 1
  done
}
if [ "${1:-}" = --cfi-possible ]; then
  cfi_possible
  exit
fi

for program in "$@"; do
  echo "$program:"
  header=$(readelf -hW "$program")
  segments=$(readelf -lW "$program")
  dynamic=$(readelf -dW "$program")
  # Imported symbols: a stripped program keeps them.
  imports=$(readelf --dyn-syms -W "$program" | awk '$7 == "UND" {sub(/@.*/, "", $8); print $8}')

  check() {  # name, passed (0/1)
    if [ "$2" -eq 1 ]; then
      echo " $1: yes"
    else
      echo " $1: no"
      failures=$((failures + 1))
    fi
  }
  grep -q 'Type: *DYN' <<<"$header" && pie=1 || pie=0
  check "Position Independent Executable" $pie
  grep -qx '__stack_chk_fail' <<<"$imports" && stack=1 || stack=0
  check "Stack protected" $stack
  # A checked call (__memcpy_chk, __fprintf_chk, ...) only comes from
  # FORTIFY; a program built without it imports none.
  fortified=$(grep -E '^__[a-z0-9_]+_chk$' <<<"$imports" | grep -vx '__stack_chk_fail' | sort -u || true)
  [ -n "$fortified" ] && fortify=1 || fortify=0
  check "Fortify Source functions" $fortify
  [ -z "$fortified" ] || echo "  ($(tr '\n' ' ' <<<"$fortified" | sed 's/ $//'))"
  grep -q 'GNU_RELRO' <<<"$segments" && relro=1 || relro=0
  check "Read-only relocations" $relro
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW|\(BIND_NOW\)' <<<"$dynamic" && now=1 || now=0
  check "Immediate binding" $now
  if grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$header"; then
    if cfi_possible; then
      readelf -nW "$program" | grep -q 'x86 feature: IBT, SHSTK' && cfi=1 || cfi=0
      check "Control flow integrity" $cfi
    else
      echo " Control flow integrity: not possible here, the C library's start files are not marked"
    fi
  fi
done

[ "$failures" -eq 0 ]
