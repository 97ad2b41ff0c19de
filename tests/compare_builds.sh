#!/usr/bin/env bash
# Two builds of the programs run over the same cases: standard output,
# standard error, exit status and the files written must be the same bytes.
# It compares the Windows programs under Wine with the native ones, and a
# refactored build with the one before it. Inputs: the examples, the test data, the fuzz corpora and sources
# derived from them by seeded damage (line ends, NUL and Ctrl-Z bytes,
# non-ASCII text, cut and repeated lines); srcpack in every dialect and with
# every option, srcunpack on every variable file made and on damaged ones,
# incpack on the include files.
#
# Usage: tests/compare_builds.sh FIRST_BIN SECOND_BIN [DERIVED [OPTION_SETS]]
#   DERIVED      damaged sources made from each input (default 3)
#   OPTION_SETS  how many of the srcpack option sets to use (default all)
# QRN_COMPARE_RUNNER runs the second build's programs (default: none) and
# QRN_COMPARE_SUFFIX ends their names (default: none); tests/windows_compare.sh
# sets Wine and .exe. Exits 1 on any difference.
set -euo pipefail

native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
runner=${QRN_COMPARE_RUNNER:-}
suffix=${QRN_COMPARE_SUFFIX:-}
derived=${3:-3}
sets=${4:-0}
root=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/runs"

# Inputs, under names that are the same on both systems.
n=0
add_input() {
  n=$((n + 1))
  cp "$1" "$work/in/s$n.$2"
}
for f in "$root"/examples/*.asm "$root"/tests/data/*.asm "$root"/fuzz/corpus/srcpack/*; do add_input "$f" asm; done
for f in "$root"/tests/data/*.inc "$root"/fuzz/corpus/incpack/*; do add_input "$f" inc; done

# Seeded damage; the same files on every run.
if [ "$derived" -gt 0 ]; then
  python3 - "$work/in" "$derived" <<'EOF'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(16)
pieces = [b"\r\n", b"\r", b"\x00", b"\x1a", b"\xc3\xa9t\xc3\xa9", b"\xff", b"\\", b";", b"'", b'"',
          b"(", b")", b"$", b"%", b"@", b"\t", b" ", b"ld a,", b"#define X 1", b".db 1,2"]
for name in sorted(os.listdir(folder)):
    stem, ext = name.rsplit(".", 1)
    lines = open(os.path.join(folder, name), "rb").read().split(b"\n")
    for k in range(count):
        out = list(lines)
        for _ in range(rng.randint(1, 12)):
            i = rng.randrange(len(out))
            kind = rng.randrange(5)
            if kind == 0: out[i] = out[i] + rng.choice(pieces)
            elif kind == 1: out.insert(i, out[rng.randrange(len(out))])
            elif kind == 2 and len(out) > 1: del out[i]
            elif kind == 3: out[i] = out[i][: rng.randint(0, len(out[i]))]
            else: out[i] = rng.choice(pieces) + out[i]
        sep = rng.choice([b"\n", b"\r\n", b"\n", b"\r"])
        open(os.path.join(folder, "%sd%d.%s" % (stem, k, ext)), "wb").write(sep.join(out))
EOF
fi

# Sources whose warnings repeat: three of a kind are shown per input (per
# variable of a text with ;#VARIABLE markers), the rest summarised; errors and
# the text read only to see whether it is an expression among them; a variable
# that grows too large for its file after its warnings; a line too long to
# read after them.
python3 - "$work/in" <<'EOF'
import os, sys
folder = sys.argv[1]
ruler = "; " + "-" * 77 + "\n"
def write(name, text): open(os.path.join(folder, name), "w").write(text)
write("w1.asm", ruler * 6 + "".join("s%d .set %d\n\tfoo%d\n" % (i, i, i) for i in range(5)) +
      "".join("\tdjnz -_\n$$:\n#define D%d 1+\n\tld a,%d)\n" % (i, i) for i in range(5)) + ruler)
write("w2.asm", ";#VARIABLE \"A\"\n\n;#SECTION \"MAIN\", CODE\n" + ruler * 5 + "x .set 1\n;#VARIABLE \"B\"\n" +
      ruler * 4 + ";#VARIABLE \"C\"\n" + ruler)
write("w3.asm", ruler * 5 + "".join("l%d:\n" % i for i in range(16384)) + ruler * 5)
write("w4.asm", ruler * 5 + ";" + "x" * (1 << 20) + "\n" + ruler)
EOF
warned=(w1.asm w2.asm w3.asm w4.asm)

# A program of several files (nested includes, one through --include-dir, one
# twice, one missing, one that includes itself, a label before one) and a
# printed text whose file markers are hostile, for srcpack -j and srcunpack --split.
python3 - "$work/in" <<'EOF'
import os, sys
folder = sys.argv[1]
def write(name, text):
    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
    open(os.path.join(folder, name), "w", newline="").write(text)
write("prog/game.asm", "\ufeff; game\r\n\torg 9D95h\r\nstart:\tcall draw\r\n#include \"lib/draw.asm\" ; drawing\r\n"
      "here: .include <tables.asm>\r\ninclude \"lib/wait.asm\"\r\n#include \"lib/wait.asm\"\r\n#include \"gone.asm\"\r\n")
write("prog/lib/draw.asm", "draw:\tld a,1\n#include \"gfx/sprite.asm\"\n\tret\n")
write("prog/lib/gfx/sprite.asm", "sprite:\tld b,8\n#include \"sprite.asm\"\n#include \"lib/font.asm\"\n")
write("prog/lib/font.asm", "font:\n\t.db 1,2,3\n")
write("prog/lib/wait.asm", "\tnop\n\tnop\n")
write("prog/inc/tables.asm", "table:\t.dw 100h, font\n")
marked = ";#SECTION \"MAIN\", CODE\n\n"
for path in ["../up.asm", "/abs.asm", "C:/x.asm", "nul.asm", "aux .inc", "a\\\\b.asm", "sub/ok.asm", "x.", "h1.asm"]:
    marked += ";#FILE \"%s\"\n\tnop\n;#ENDFILE \"%s\"\n" % (path, path)
marked += ";#FILE \"two.asm\"\n\tnop\n;#ENDFILE \"two.asm\"\n;#FILE \"two.asm\"\n\tret\n;#ENDFILE \"two.asm\"\n"
marked += ";#ENDFILE \"never.asm\"\n;#FILE \"open.asm\"\n\thalt\n"
write("h1.asm", marked)
EOF

option_sets=("" "-f tasm" "-f spasm" "-f zmasm" "-f tpasm" "-f miniasm" "-f quarn -b -l" "-s" "-i"
             "-I -a" "--no-precedence" "--normal-precedence -f spasm" "-f zds -b -I")
if [ "$sets" -gt 0 ]; then option_sets=("${option_sets[@]:0:$sets}"); fi

# A case is a program and its arguments; both builds run it in a fresh folder
# holding the inputs it names.
cases=$work/cases
verdicts=$work/verdicts
: >"$verdicts"
: >"$cases"
add_case() { printf '%s\n' "$*" >>"$cases"; }

# One run of both builds in the case's folder; prints the verdict.
run_once() {  # folder program args...
  local dir=$1 program=$2
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir/lin" "$dir/win"
  local arg
  for arg in "$@"; do
    if [ -e "$work/in/$arg" ]; then cp -r "$work/in/$arg" "$dir/lin/"; cp -r "$work/in/$arg" "$dir/win/"; fi
  done
  # Both builds' programs see the same name in argv[0], which messages print.
  (cd "$dir/lin" && { (exec -a "$program" "$native/$program" "$@") >../lin.out 2>../lin.err </dev/null; echo $? >../lin.rc; })
  (cd "$dir/win" && { if [ -n "$runner" ]; then $runner "$windows/$program$suffix" "$@"; else (exec -a "$program" "$windows/$program" "$@"); fi >../win.out 2>../win.err </dev/null; echo $? >../win.rc; })
  local verdict=same part
  for part in out err rc; do
    cmp -s "$dir/lin.$part" "$dir/win.$part" || verdict="differs-$part"
  done
  if [ "$verdict" = same ] && ! diff -r "$dir/lin" "$dir/win" >/dev/null; then verdict=differs-files; fi
  echo "$verdict"
}

# A case that differs is run once more: a difference that does not come back
# is listed as "once" (Wine failing to start a process under load, say) and
# does not fail the comparison; one that comes back does.
run_case() {  # case-number program args...
  local dir=$work/runs/$1
  shift
  local verdict
  verdict=$(run_once "$dir" "$@")
  if [ "$verdict" != same ]; then
    local first="status $(cat "$dir/lin.rc") / $(cat "$dir/win.rc"); messages: $(head -c 300 "$dir/lin.err" | tr '\n' '|') / $(head -c 300 "$dir/win.err" | tr '\n' '|')"
    # Kept for a look: the case's folders go to QRN_COMPARE_KEEP when it is set.
    if [ -n "${QRN_COMPARE_KEEP:-}" ]; then mkdir -p "$QRN_COMPARE_KEEP"; cp -r "$dir" "$QRN_COMPARE_KEEP/"; fi
    if [ "$(run_once "$dir" "$@")" = same ]; then verdict="once-$verdict"; fi
    verdict="$verdict $*"$'\n'"  $first"
  else
    verdict="same $*"
  fi
  mkdir -p "$dir"
  echo "$verdict" >"$dir/verdict"
}
export -f run_once
export -f run_case
export work native windows runner suffix

jobs=$(nproc 2>/dev/null || echo 2)
# Run every case of $cases, keep the verdicts, and empty the list.
run_cases() {
  rm -rf "$work/runs"
  mkdir -p "$work/runs"
  awk '{print NR, $0}' "$cases" | xargs -P "$jobs" -L1 bash -c 'set +e; run_case "$@"' _
  cat "$work"/runs/*/verdict >>"$verdicts"
  : >"$cases"
}

$runner "$windows/srcpack$suffix" --version >/dev/null 2>&1 || true  # start a runner such as Wine once

for src in "$work"/in/*.asm; do
  base=$(basename "$src")
  for opts in "${option_sets[@]}"; do add_case srcpack -F $opts -o - "$base"; done
  add_case srcpack "$base"
done
for inc in "$work"/in/*.inc; do
  base=$(basename "$inc")
  add_case incpack -o - "$base"
  add_case incpack "$base"
  add_case incpack -n Keys_2 -o - "$base"
  add_case incpack --strict -o - "$base"
  add_case incpack -v -o - "$base"
  add_case srcpack -F -o - "$base"
done
# The command line itself: help, version, usage errors, missing inputs
# (not under a runner, which gives the program another argv[0]).
[ -n "$runner" ] || for program in srcpack srcunpack incpack; do
  add_case $program
  add_case $program --help
  add_case $program --version
  add_case $program -Q
  add_case $program --no-such-option x
  add_case $program -o
  add_case $program -F missing.file
  add_case $program -F -o out.8xv missing.file
  add_case $program --HELP -Q
  add_case $program -Q --help
  add_case $program --version --help
  add_case $program --hel
  add_case $program -- -x.asm
  add_case $program -h
  add_case $program -F
  add_case $program -o - -
  add_case $program missing.file -F -o
  add_case $program --output= missing.file
  add_case $program --help=3
  add_case $program -Fx missing.file
done
add_case srcpack -a --format=SPASM missing.file
add_case incpack first.file missing.file
add_case incpack -o - -
# Refusals of the command line, whose messages begin with argv[0].
if [ -z "$runner" ]; then
  add_case srcpack -f nasm missing.file
  add_case srcpack -f
  add_case incpack -o out.8xv
  add_case incpack --strict --name
fi
# Names and several inputs: -n, two variables of one file, a library per include file.
asms=($(cd "$work/in" && ls -- *.asm | head -2))
incs=($(cd "$work/in" && ls -- *.inc | head -2))
add_case srcpack -F -n Name_1 -o - "${asms[0]}"
add_case srcpack -F -o both.8xv "${asms[@]}"
# --strict: status 3 for an error in a line, the same output; a variable file given as a source.
for a in "${asms[@]}"; do add_case srcpack -F --strict -o - "$a"; done
add_case srcpack -F --strict "${asms[@]}"
add_case incpack "${incs[@]}"
add_case incpack -n LIB -- "${incs[1]}"
# Repeated warnings: -v shows all, and each input of several has its own summary.
for w in "${warned[@]}"; do add_case srcpack -F -v -o - "$w"; add_case srcpack -F -l --verbose -o - "$w"; done
add_case srcpack -F -o all.8xv "${warned[@]}"
add_case srcpack -F -l "${warned[@]}" "${asms[0]}"
add_case srcpack -F -v -f spasm -o all.8xv "${warned[@]}"
for opts in "" "-f tasm" "-f zmasm" "-f quarn"; do
  add_case srcpack -F $opts -j --include-dir prog/inc -o - prog/game.asm
done
add_case srcpack -F -j prog/game.asm
add_case srcpack -F -o - h1.asm
if [ -z "$runner" ]; then
  add_case srcpack -F -n Name_1 -o both.8xv "${asms[@]}"
  add_case srcpack -F -o both.8xv "${asms[0]}" "${asms[0]}"
  add_case incpack -o both.8xv "${incs[@]}"
fi
run_cases

# srcunpack on every variable file made, on the corpus and on damaged copies.
v=0
for out in "$work"/runs/*/lin.out; do
  if [ "$(head -c 8 "$out")" = "**TI83F*" ]; then
    v=$((v + 1))
    cp "$out" "$work/in/v$v.8xv"
  fi
done
for f in "$root"/fuzz/corpus/unpack/*.8xv; do v=$((v + 1)); cp "$f" "$work/in/v$v.8xv"; done
python3 - "$work/in" "$v" <<'EOF'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(8)
for k in range(1, count + 1, 5):
    data = bytearray(open(os.path.join(folder, "v%d.8xv" % k), "rb").read())
    for _ in range(rng.randint(1, 6)):
        data[rng.randrange(len(data))] = rng.randrange(256)
    if rng.random() < 0.3: data = data[: rng.randrange(len(data))]
    open(os.path.join(folder, "v%dd.8xv" % k), "wb").write(bytes(data))
EOF
for f in "$work"/in/v*.8xv; do add_case srcunpack -o - "$(basename "$f")"; done
# Programs of several files, and the hostile markers, split back.
for f in "$work"/in/v*.8xv; do
  if "$native/srcunpack" -o - "$f" 2>/dev/null | grep -q '^;#FILE "'; then add_case srcunpack --split out "$(basename "$f")"; fi
done
# A variable file given to srcpack is said to be one, even where its output has its name.
add_case srcpack -F v1.8xv
add_case srcpack -F -o v1.8xv v1.8xv
# Crafted variables that reach every directive code and every opcode, with
# and without payloads, and sections that overlap or lie outside the body.
python3 - "$work/in" <<'EOF'
import os, struct, sys
folder = sys.argv[1]
def variable(records, sections, extra=b""):
    names_start = 20 + len(records)
    body = bytearray(b"QrnS\x01\x01\x00\x00")
    table_start = names_start + 1 + len(extra)
    offsets = [names_start, names_start, names_start + 1, names_start + 1, table_start,
               table_start + 13 * len(sections)]
    body += struct.pack("<6H", *offsets) + records + b"\x00" + extra
    for flags, start, end, name in sections:
        body += struct.pack("<BHH", flags, start, end) + name.ljust(8, b"\x00")
    return body
def varfile(bodies):
    data = b""
    for i, body in enumerate(bodies):
        content = struct.pack("<H", len(body)) + bytes(body)
        data += struct.pack("<HHB", 13, len(content), 0x15) + (b"V%d" % i).ljust(8, b"\x00")
        data += b"\x00\x00" + struct.pack("<H", len(content)) + content
    head = b"**TI83F*\x1a\x0a\x00" + bytes(42) + struct.pack("<H", len(data))
    return head + data + struct.pack("<H", sum(data) & 0xFFFF)
payloads = [b"", b"\xc5", b"\xe8\x00\x05", b"\x55\x05\xc3\xc1", b"\x97\xc0\x96\x97\xc1", b"Hi\x22\x5b\x00\xff"]
directives = b"".join(bytes([0xC0 | len(p), code]) + p for code in range(256) for p in payloads)
instructions = b"".join(bytes([len(p), op]) + p for op in range(256) for p in payloads)
files = {
    "c1": [variable(directives, [(1, 20, 20 + len(directives), b"MAIN")])],
    "c2": [variable(instructions, [(1, 20, 20 + len(instructions), b"MAIN")])],
    "c3": [variable(instructions[:300], [(1, 20, 320, b"A"), (0x82, 25, 200, b"B"), (0, 20, 320, b"C"),
                                         (3, 300, 9000, b"D"), (0x84, 310, 20, b"E")])],
    "c4": [variable(b"\x00\x90", [(1, 20, 22, b"MAIN")]), variable(b"\x00\xa9", [(1, 20, 22, b"MAIN")])],
}
for name, bodies in files.items():
    whole = varfile(bodies)
    open(os.path.join(folder, name + ".8xv"), "wb").write(whole)
    open(os.path.join(folder, name + "t1.8xv"), "wb").write(whole[:-1])
    open(os.path.join(folder, name + "t2.8xv"), "wb").write(whole[:-2])
EOF
for f in "$work"/in/c*.8xv; do add_case srcunpack -o - "$(basename "$f")"; done
for k in 1 2 3; do add_case srcunpack "v$k.8xv"; add_case srcunpack -F -o all.asm "v$k.8xv" v1.8xv; done
# Several inputs into one output, and a bad one among them: nothing of the
# output is written before every input was read.
add_case srcunpack -o - v1.8xv v2.8xv v3.8xv
add_case srcunpack -F -o all.asm v1.8xv v66d.8xv
add_case srcunpack -F -o all.asm v2.8xv missing.8xv
add_case srcunpack -o - v3.8xv v366d.8xv
add_case srcunpack -F v1.8xv v366d.8xv v2.8xv
run_cases

total=$(grep -c '^[a-z]' "$verdicts" || true)
same=$(grep -c '^same ' "$verdicts" || true)
once=$(grep -c '^once-' "$verdicts" || true)
for program in srcpack srcunpack incpack; do
  echo "compare: $program: $(grep -c "^same $program " "$verdicts" || true) of $(grep -c "^[a-z-]* $program " "$verdicts" || true) runs identical"
done
echo "compare: $same of $total runs identical (output, messages, status, files)"
if [ "$once" -gt 0 ]; then
  echo "compare: $once runs differed once and were identical when run again:"
  grep -A1 '^once-' "$verdicts" | head -20
fi
if [ $((same + once)) -ne "$total" ]; then
  grep -A1 '^differs-' "$verdicts" | head -40
  exit 1
fi
