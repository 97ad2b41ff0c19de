#!/usr/bin/env bash
# Packing a program of several files with srcpack --inline against packing the
# same lines as one file: a main file that includes FILES files (each including
# one more of its own), and those files pasted together into one, with the
# marker comments that --inline stores in place of the include lines. Prints the median and
# the fastest of RUNS runs of each, in milliseconds, and their ratio. These are
# figures, not a test: nothing fails on a time.
#
# Usage: bench/inline.sh [BIN] [FILES] [RUNS]   (defaults: build/bin 40 21)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
files=${2:-40}
runs=${3:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lines of one included file: a routine with a loop, data and comments.
routine() {
  printf '; routine %s: fills a buffer\n' "$1"
  printf 'fill%s:\n\tld hl, buffer%s\n\tld b, 32\nfill%s_loop:\n\tld (hl), a\n\tinc hl\n\tdjnz fill%s_loop\n\tret\n' \
    "$1" "$1" "$1" "$1"
  printf 'buffer%s:\n\t.db 1, 2, 3, 4, 5, 6, 7, 8\n' "$1"
}

mkdir -p "$work/project/lib" "$work/one"
{
  printf '\tcall fill0\n\tret\n'
  for i in $(seq 0 $((files - 1))); do printf '#include "lib/part%s.asm"\n' "$i"; done
} >"$work/project/main.asm"
{
  printf '\tcall fill0\n\tret\n'
  for i in $(seq 0 $((files - 1))); do
    printf ';#FILE "lib/part%s.asm"\n' "$i"
    routine "$i"
    printf ';#FILE "lib/part%s_data.asm"\n' "$i"
    routine "${i}d"
    printf ';#ENDFILE "lib/part%s_data.asm"\n;#ENDFILE "lib/part%s.asm"\n' "$i" "$i"
  done
} >"$work/one/main.asm"
for i in $(seq 0 $((files - 1))); do
  { routine "$i"; printf '#include "part%s_data.asm"\n' "$i"; } >"$work/project/lib/part$i.asm"
  routine "${i}d" >"$work/project/lib/part${i}_data.asm"
done

# Milliseconds of one run of the command, in the folder given first.
time_ms() {
  local dir=$1 start end
  shift
  start=$(date +%s%N)
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# "median fastest" of $runs runs, in microseconds.
figures() {
  local dir=$1 samples=()
  shift
  for _ in $(seq "$runs"); do samples+=("$(time_ms "$dir" "$@")"); done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)], a[1]}'
}

read -r project_median project_min < <(figures "$work/project" "$bin/srcpack" -F --inline main.asm)
read -r one_median one_min < <(figures "$work/one" "$bin/srcpack" -F main.asm)
lines=$(wc -l <"$work/one/main.asm")
echo "inline: $((files * 2 + 1)) files, $lines lines, $runs runs each"
printf 'inline: srcpack --inline of the project  median %6.2f ms  fastest %6.2f ms\n' \
  "$(echo "$project_median / 1000" | bc -l)" "$(echo "$project_min / 1000" | bc -l)"
printf 'inline: srcpack of the same text, one file median %6.2f ms  fastest %6.2f ms\n' \
  "$(echo "$one_median / 1000" | bc -l)" "$(echo "$one_min / 1000" | bc -l)"
printf 'inline: ratio of the medians %.2f\n' "$(echo "$project_median / $one_median" | bc -l)"
