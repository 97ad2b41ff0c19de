#!/usr/bin/env bash
# Peak memory of each program on inputs without bound: a file of NUL bytes,
# /dev/zero and `yes` for some seconds, one huge line of each kind (comment,
# name, expression, string) and a million lines. Prints one figure a run, in
# KiB as /usr/bin/time gives it, and flags each over the 64 MiB a program may
# use; exits 1 when one is over. These are memory figures, not times.
#
# Usage: bench/memory.sh [--quick] [BIN]
#   --quick  smaller inputs (100 MB of NULs, 2 s of /dev/zero and yes, 10 MB
#            lines), under a minute in all
#   BIN      the folder of the programs (default: build/bin)
set -uo pipefail

quick=no
if [ "${1:-}" = --quick ]; then quick=yes; shift; fi
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
[ -x /usr/bin/time ] || { echo "memory: /usr/bin/time is needed (GNU time)"; exit 2; }

if [ "$quick" = yes ]; then
  nul_bytes=100000000 seconds=2 huge_bytes=10000000
else
  nul_bytes=1000000000 seconds=10 huge_bytes=100000000
fi
line_bytes=$huge_bytes
limit_kib=65536
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A valid variable file for srcunpack's cases, and its header alone.
printf 'start:\tld a, 1\n\tret\n' >"$work/small.asm"
"$bin/srcpack" -F -o "$work/small.8xv" "$work/small.asm" 2>/dev/null

# Input makers: each writes one input on standard output. The endless ones
# run for $seconds; the program is given the same time.
nuls() { head -c "$nul_bytes" /dev/zero; }
zeros() { timeout "$seconds" cat /dev/zero; }
yeses() { timeout "$seconds" yes; }
# `$1` before and `$3` after $line_bytes copies of the character `$2`.
huge_line() { printf '%s' "$1"; head -c "$line_bytes" /dev/zero | tr '\0' "$2"; printf '%s\n' "$3"; }
# The same just under the longest line each program reads, which it reads whole.
long_lines() {  # program maker...
  local program=$1 kind
  shift
  for kind in "$@"; do
    if [ "$program" = incpack ]; then line_bytes=65000; else line_bytes=1000000; fi
    local name=${kind%_line}
    name=${name#src_}
    measure "$program" "${name#inc_} line, read whole" "$kind" -o - -
  done
  line_bytes=$huge_bytes
}
comment_line() { huge_line ';' c ''; }
name_line() { huge_line '' n ':'; }
src_expression_line() { printf '\tld hl,1'; head -c "$((line_bytes / 2))" /dev/zero | sed 's/\x0/+1/g'; echo; }
inc_expression_line() { printf 'x equ 1'; head -c "$((line_bytes / 2))" /dev/zero | sed 's/\x0/+1/g'; echo; }
src_string_line() { huge_line $'\t.db "' s '"'; }
inc_string_line() { huge_line 'x equ "' s '"'; }
million_src_lines() { seq 1000000 | sed 's/.*/L&:\tld a,&\&255/'; }
many_long_names() { for i in $(seq 10 89); do printf 'n%s' "$i"; head -c 999000 /dev/zero | tr '\0' x; echo :; done; }
million_inc_lines() { seq 1000000 | sed 's/.*/name& equ &/'; }
variable_then_zeros() { cat "$work/small.8xv"; head -c "$nul_bytes" /dev/zero; }

over=0
# One run: program, case name, input maker, program arguments.
measure() {
  local program=$1 name=$2 maker=$3
  shift 3
  local kib status
  # Bounded: no run may take more than 4 GB or the input's time and a minute.
  kib=$( (ulimit -v 4000000
          $maker | /usr/bin/time -f %M -o "$work/time" timeout $((seconds + 60)) "$bin/$program" "$@" \
            >/dev/null 2>"$work/err"; echo "${PIPESTATUS[1]}" >"$work/status"); tail -1 "$work/time" 2>/dev/null)
  status=$(cat "$work/status")
  local flag=""
  if ! [ "$kib" -le "$limit_kib" ] 2>/dev/null; then flag="  OVER 64 MiB"; over=1; fi
  printf '%-10s %-32s %8s KiB  status %-3s %s%s\n' "$program" "$name" "$kib" "$status" \
    "$(head -c 70 "$work/err" | head -1)" "$flag"
}

echo "memory: peak resident memory in KiB ($([ "$quick" = yes ] && echo quick || echo full) inputs)"
for program in srcpack incpack srcunpack; do
  measure $program "NUL bytes" nuls -o - -
  measure $program "/dev/zero ${seconds}s" zeros -o - -
  measure $program "yes ${seconds}s" yeses -o - -
  measure $program "huge comment line" comment_line -o - -
  measure $program "huge name line" name_line -o - -
  if [ $program = incpack ]; then
    measure $program "huge expression line" inc_expression_line -o - -
    measure $program "huge string line" inc_string_line -o - -
    measure $program "1 million lines" million_inc_lines -o - -
    long_lines $program comment_line name_line inc_expression_line inc_string_line
  else
    measure $program "huge expression line" src_expression_line -o - -
    measure $program "huge string line" src_string_line -o - -
    measure $program "1 million lines" million_src_lines -o - -
    [ $program = srcpack ] && long_lines $program comment_line name_line src_expression_line src_string_line
  fi
done
measure srcunpack "variable, then NULs" variable_then_zeros -o - -
measure srcpack "80 names of 1 MB" many_long_names -o - -
measure incpack "80 names of 1 MB" many_long_names -o - -
measure srcpack "yes ' nop'" "eval timeout $seconds yes ' nop'" -o - -
measure incpack "yes 'ABCD equ 1'" "eval timeout $seconds yes 'ABCD equ 1'" -o - -
measure incpack "--strict yes 'ABCD equ 1'" "eval timeout $seconds yes 'ABCD equ 1'" --strict -o - -

if [ $over -ne 0 ]; then
  echo "memory: a run took more than 64 MiB"
  exit 1
fi
echo "memory: every run within 64 MiB"
