#!/usr/bin/env bash
# Checks ELF programs for the hardening Debian builds its own programs with:
# position-independent, stack protector, FORTIFY (checked libc calls in place
# of plain ones), read-only relocations resolved at start (RELRO and
# BIND_NOW). Prints one line per check, as hardening-check does, and exits
# non-zero when a program lacks any of them.
# Usage: check_hardening.sh PROGRAM...
set -euo pipefail
failures=0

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
done

[ "$failures" -eq 0 ]
