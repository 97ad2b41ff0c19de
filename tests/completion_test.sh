#!/usr/bin/env bash
# The bash completion offers the options, the formats after -f, and the files
# of the kind each program reads or writes.
# Usage: completion_test.sh COMPLETION-SCRIPT
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch prog.asm PROG2.ASM keys.inc prog.8xv notes.md
# shellcheck source=/dev/null
source "$script"

failures=0
# complete FUNCTION WORD...: run FUNCTION with the cursor on the last WORD;
# the offers, sorted, on one line.
complete_line() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  if [[ $got != "$want" ]]; then
    echo "FAIL: $*: got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

expect "--fold-case --force --format" _srcpack srcpack --fo
expect "--name --no-precedence --normal-precedence" _srcpack srcpack -F --n
expect "--strict" _srcpack srcpack --st
expect "miniasm quarn spasm tasm tpasm zmasm" _srcpack srcpack -f ""
expect "tasm tpasm" _srcpack srcpack --format t
expect "tasm tpasm" _srcpack srcpack --format = t
expect "miniasm quarn spasm tasm tpasm zmasm" _srcpack srcpack --format =
expect "PROG2.ASM keys.inc prog.asm sub" _srcpack srcpack -F ""
expect "prog.8xv sub" _srcpack srcpack -o ""
expect "prog.asm" _srcpack srcpack -f tasm prog.a
expect "prog.8xv sub" _srcunpack srcunpack ""
expect "PROG2.ASM prog.asm sub" _srcunpack srcunpack --output ""
expect "--force --help --output --split --version" _srcunpack srcunpack --
expect "sub" _srcunpack srcunpack --split ""
expect "sub" _srcpack srcpack -j --include-dir ""
expect "PROG2.ASM keys.inc prog.asm sub" _incpack incpack ""
expect "prog.8xv sub" _incpack incpack -o ""
expect "" _incpack incpack -n ""
expect "--name" _incpack incpack --n
expect "--verbose --version" _incpack incpack --ve
expect "-h" _srcpack srcpack -h
expect "" _srcpack srcpack -n ""
# After "--" a word that begins with '-' is a file name.
touch -- -x.asm
expect "--fold-case --force --format" _srcpack srcpack --f
expect "-x.asm" _srcpack srcpack -F -- -
expect "-x.asm" _srcpack srcpack -- -x
expect "-o" _incpack incpack -o
exit $((failures > 0))
