#!/usr/bin/env bash
# Runs srcpack, srcunpack and incpack under faults: a full disk (a small
# tmpfs, when this user may mount one), /dev/full, write and close errors and
# a refused rename injected by strace, every kind of system call that short
# runs make failing in turn at each of its positions, signals while the output
# is written, read-only folders (as another user), and odd inputs and outputs
# (closed standard streams, standard input that is the output, a terminal,
# no input, one output for two inputs). After every run:
#   - a run that did not write what it should (its output is missing, old or
#     not the bytes a clean run writes) exits non-zero with a message that
#     names the output and the system's reason;
#   - every file that existed before is byte-identical, unless it is the
#     output and holds exactly what a clean run writes, and keeps its owner
#     and mode;
#   - no temporary file (.NAME.tmp-XXXXXX) is left behind.
# Parts whose tools are missing (mount, strace, setpriv) are skipped with a
# line that says so. Usage: tests/faults.sh BIN_DIR
set -u
bin=$(cd "${1:?usage: tests/faults.sh BIN_DIR}" && pwd)
work=$(mktemp -d -t qrn-faults.XXXXXX)
mounted=
main_shell=$BASHPID
cleanup() {
  [ "$BASHPID" = "$main_shell" ] || return 0
  if [ -n "$mounted" ]; then umount "$mounted" 2>/dev/null; fi
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
# A subshell that a signal hits before its exec would run this trap too
# (bash runs it on SIGHUP): only the script's own shell cleans up, and the
# subshells that are signalled reset it first.
trap cleanup EXIT

runs=0
failures=0
fail() {
  failures=$((failures + 1))
  echo "faults: FAIL: $*"
}

# The system's reasons a message may give.
reasons='No space left on device|Input/output error|Operation not supported|Permission denied|Read-only file system|Disk quota exceeded|File too large|Operation not permitted|No such file or directory|not a valid 8xv file|unexpected EOF'

# Inputs: a source of some 40 KiB packed, its variable file, an include file.
src=$work/src
mkdir "$src"
awk 'BEGIN { for (i = 0; i < 1500; i++) { printf "lbl%d:\tld hl, %d ; step %d\n\tcall lbl%d\n", i, (i * 7) % 65536, i, (i * 13) % 1500 } }' >"$src/big.asm"
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "name%d equ %d\n", i, i }' >"$src/big.inc"
"$bin/srcpack" -F -o "$src/big.8xv" "$src/big.asm" || { echo "faults: srcpack fails on the fixture"; exit 1; }

# What a clean run writes, for each kind of output.
ref=$work/ref
mkdir "$ref"
"$bin/srcpack" -F -o "$ref/pack" "$src/big.asm"
"$bin/srcunpack" -F -o "$ref/unpack" "$src/big.8xv"
"$bin/incpack" -o "$ref/inc" "$src/big.inc"

# The command line of PROGRAM writing OUTPUT, and the clean output it must give.
command_for() {  # program output
  case $1 in
    srcpack) echo "$bin/srcpack -F -o $2 $src/big.asm" ;;
    srcunpack) echo "$bin/srcunpack -F -o $2 $src/big.8xv" ;;
    incpack) echo "$bin/incpack -o $2 $src/big.inc" ;;
  esac
}
reference_for() {
  case $1 in
    srcpack) echo "$ref/pack" ;;
    srcunpack) echo "$ref/unpack" ;;
    incpack) echo "$ref/inc" ;;
  esac
}

# check WHAT FOLDER OUTPUT REFERENCE STATUS ERRFILE [KILLED] [NAMED]
# The folder's files were saved in FOLDER.before; OUTPUT is the output's name
# as given on the command line ("-": its bytes are in ERRFILE.out). A failure
# must name NAMED (the output when not given; several names, one a line: any
# of them) and a reason. Every file that existed keeps its owner and mode.
check() {
  local what=$1 folder=$2 output=$3 reference=$4 status=$5 err=$6 killed=${7:-}
  runs=$((runs + 1))
  local written=$output shown=${8:-$output}
  if [ "$output" = - ]; then written=$err.out; shown=${8:-standard output}; fi
  local complete=no
  if [ -f "$written" ] && cmp -s "$written" "$reference"; then complete=yes; fi
  if [ "$complete" = no ] && [ "$status" -eq 0 ]; then
    fail "$what: exit status 0 without the complete output"
  fi
  # A fault injected into the dynamic loader (a sanitizer build) ends the
  # run before the program starts: then only the files are checked.
  local loader=no
  if [ "$status" -eq 127 ] && grep -q 'error while loading shared libraries' "$err"; then loader=yes; fi
  if [ "$complete" = no ] && [ -z "$killed" ] && [ "$status" -ne 0 ] && [ "$loader" = no ]; then
    grep -F -- "$shown" "$err" | grep -qE "${only_reasons:-$reasons}" ||
      fail "$what: status $status without a message naming $shown and a reason: $(head -c 300 "$err")"
  fi
  local name
  for name in $(cd "$folder.before" && ls -A); do
    if [ "$(stat -c '%a %u %g' "$folder.before/$name")" != "$(stat -c '%a %u %g' "$folder/$name" 2>/dev/null)" ]; then
      fail "$what: the owner or mode of $name changed"
    fi
    if [ "$folder/$name" = "$output" ] && [ "$complete" = yes ]; then continue; fi
    if [ -d "$folder.before/$name" ]; then
      diff -r -q "$folder.before/$name" "$folder/$name" >/dev/null 2>&1 || fail "$what: $name changed"
    else
      cmp -s "$folder.before/$name" "$folder/$name" || fail "$what: $name changed"
    fi
  done
  # Nothing new but the output.
  for name in $(cd "$folder" && ls -A); do
    if [ -e "$folder.before/$name" ] || [ "$folder/$name" = "$output" ]; then continue; fi
    if [ "$killed" = KILL ] && [[ $name =~ ^\..*\.tmp-......$ ]]; then
      rm -f "${folder:?}/$name"  # SIGKILL cannot be caught
    else
      fail "$what: left $name"
    fi
  done
}

# run_case WHAT FOLDER OUTPUT PROGRAM [WRAPPER...]: runs PROGRAM writing
# OUTPUT in FOLDER under the wrapper command, and checks the run.
run_case() {
  local what=$1 folder=$2 output=$3 program=$4
  shift 4
  rm -rf "$folder.before"
  cp -a "$folder" "$folder.before"
  local err=$work/err status
  # shellcheck disable=SC2046
  (cd "$folder" && exec "$@" $(command_for "$program" "$output")) >"$err.out" 2>"$err"
  status=$?
  check "$what" "$folder" "$output" "$(reference_for "$program")" "$status" "$err"
}

programs="srcpack srcunpack incpack"

# A job in the background would ignore SIGINT: reset it where env can.
default_signals=
if env --default-signal true 2>/dev/null; then default_signals=--default-signal; fi

# A folder with an old output in it; OLD is what the old output holds.
fresh_folder() {  # folder
  rm -rf "$1" "$1.before"
  mkdir -p "$1"
  printf 'old output\n' >"$1/out"
}

echo "faults: /dev/full and standard output on it"
for program in $programs; do
  fresh_folder "$work/dev"
  run_case "$program -o /dev/full" "$work/dev" /dev/full "$program"
  fresh_folder "$work/dev"
  rm -rf "$work/dev.before"
  cp -a "$work/dev" "$work/dev.before"
  # shellcheck disable=SC2046
  (cd "$work/dev" && exec $(command_for "$program" -)) >/dev/full 2>"$work/err"
  status=$?
  : >"$work/err.out"
  check "$program -o - >/dev/full" "$work/dev" - "$(reference_for "$program")" "$status" "$work/err"
done

mkdir -p "$work/full"
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  mounted=$work/full
  echo "faults: a full disk (tmpfs of 64 KiB, filled to leave 0 to 48 KiB)"
  for free in 0 4 8 16 24 32 48; do
    for program in $programs; do
      for existing in old new; do
        rm -rf "${work:?}/full/"* "$work/full/".[!.]* "$work/full.before" 2>/dev/null
        if [ "$existing" = old ]; then printf 'old output\n' >"$work/full/out"; fi
        # The filler takes all but FREE KiB.
        dd if=/dev/zero of="$work/full/filler" bs=1k count=64 2>/dev/null
        [ "$free" -eq 0 ] || truncate -s "-${free}k" "$work/full/filler"
        run_case "$program into a full disk ($free KiB free, $existing output)" "$work/full" "$work/full/out" "$program"
      done
    done
  done
  umount "$work/full"
  mounted=
  rm -rf "$work/full.before"
else
  echo "faults: cannot mount a tmpfs here; full-disk part skipped (/dev/full above)"
fi

if command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true 2>/dev/null; then
  # The leak check of a sanitizer build cannot run under a tracer, and its
  # handler of SIGSEGV would stand in for the program's own.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:handle_segv=0"
  echo "faults: injected errors (strace): write EIO, close EIO, rename EACCES"
  for program in $programs; do
    for inject in write:error=EIO close:error=EIO rename:error=EACCES; do
      for when in 1 2 3; do
        syscall=${inject%%:*}
        for existing in old new; do
          fresh_folder "$work/inj"
          [ "$existing" = new ] && rm -f "$work/inj/out"
          run_case "$program, $syscall fails (call $when, $existing output)" "$work/inj" "$work/inj/out" "$program" \
            strace -qq -f -o /dev/null -e trace="$syscall" -e inject="$inject:when=$when"
        done
      done
    done
    # Standard output: its first write fails (a later one would be that of
    # the message), or every close, its own at the end included.
    for inject in write:error=EIO:when=1 close:error=EIO:when=1+; do
      fresh_folder "$work/inj"
      syscall=${inject%%:*}
      rm -rf "$work/inj.before"
      cp -a "$work/inj" "$work/inj.before"
      # The last close is that of standard output.
      # shellcheck disable=SC2046
      (cd "$work/inj" && exec strace -qq -o /dev/null -e trace="$syscall" -e inject="$inject" \
        $(command_for "$program" -)) >"$work/err.out" 2>"$work/err"
      status=$?
      check "$program -o -, $inject" "$work/inj" - "$(reference_for "$program")" "$status" "$work/err"
    done
  done

  # Every kind of system call that a short run makes, made to fail at each
  # of its positions (at most $positions_cap of them, spread over the run),
  # in each way of naming the input and the output.
  echo "faults: every system call of short runs fails in turn (strace)"
  printf 'start:\tld a, 1 ; one\n\tcall start\n\tret\n' >"$src/small.asm"
  "$bin/srcpack" -F -o "$src/small.8xv" "$src/small.asm"
  printf 'kEnter equ 5\nOP1 equ 8478h\n' >"$src/small.inc"
  # Calls of the process's own set-up and of memory management touch no
  # file; a failure there is the system's, not a path of the programs.
  untouched='^(execve|exit_group|exit|brk|mmap|munmap|mremap|mprotect|madvise|arch_prctl|set_tid_address|set_robust_list|rseq|prlimit64|getrandom|rt_sigaction|rt_sigprocmask|rt_sigreturn|sigaltstack|futex|sched_getaffinity|gettid|getpid|getppid|clone|clone3|wait4|prctl|personality|uname|sched_yield)$'
  positions_cap=${QRN_FAULT_POSITIONS:-10}
  # The positions 1..N, or at most CAP of them: the first and last three
  # and the rest spread evenly between.
  positions() {  # n cap
    local n=$1 cap=$2 i
    if [ "$n" -le "$cap" ]; then seq 1 "$n"; return; fi
    { seq 1 3; seq $((n - 2)) "$n"
      for ((i = 1; i <= cap - 6; i++)); do echo $((3 + i * (n - 6) / (cap - 5))); done; } | sort -n -u
  }
  input_of() {
    case $1 in
      srcpack) echo "$src/small.asm" ;;
      srcunpack) echo "$src/small.8xv" ;;
      incpack) echo "$src/small.inc" ;;
    esac
  }
  sys_runs=0
  sys_kinds=0
  for program in $programs; do
    input=$(input_of "$program")
    force=-F
    [ "$program" = incpack ] && force=
    # scenario: name, output, whether an old output exists, standard input, arguments
    scenarios="replace|out|old|/dev/null|$force -o out $input
new|out|new|/dev/null|$force -o out $input
stdout|-|old|/dev/null|$force -o - $input
stdin|out|old|$input|$force -o out -"
    if [ "$program" != incpack ]; then scenarios="$scenarios
asked|out|old|$work/yes|-o out $input"
    fi
    printf 'y\n' >"$work/yes"
    while IFS='|' read -r scenario output existing stdin args; do
      folder=$work/sys
      # The clean run: what it writes, and the calls it makes from main on
      # (the first call of main asks whether standard input is open).
      fresh_folder "$folder"
      [ "$existing" = new ] && rm -f "$folder/out"
      # shellcheck disable=SC2086
      (cd "$folder" && exec "$bin/$program" $args) <"$stdin" >"$work/clean.out" 2>"$work/clean.err" ||
        fail "$program ($scenario): the clean run fails: $(head -c 300 "$work/clean.err")"
      if [ "$output" = - ]; then cp "$work/clean.out" "$work/clean.ref"; else cp "$folder/out" "$work/clean.ref"; fi
      fresh_folder "$folder"
      [ "$existing" = new ] && rm -f "$folder/out"
      # shellcheck disable=SC2086
      (cd "$folder" && exec strace -f -qq -o "$work/trace" "$bin/$program" $args) <"$stdin" >/dev/null 2>&1
      sed -E 's/^[0-9]+ +//' "$work/trace" | grep -E '^[a-z_0-9]+\(' | sed -E 's/\(.*//' >"$work/calls"
      grep -n -m1 -E '^fcntl\(0, F_GETFD' <(sed -E 's/^[0-9]+ +//' "$work/trace" | grep -E '^[a-z_0-9]+\(') |
        cut -d: -f1 >"$work/start" || echo 1 >"$work/start"
      start=$(cat "$work/start")
      [ -n "$start" ] || start=1
      named="$output
$input"
      [ "$output" = - ] && named="standard output
$input"
      [ "$stdin" = "$input" ] && named="$output
standard input"
      counts=
      for syscall in $(tail -n +"$start" "$work/calls" | sort -u | grep -vE "$untouched"); do
        before=$(head -n $((start - 1)) "$work/calls" | grep -c -x "$syscall")
        total=$(tail -n +"$start" "$work/calls" | grep -c -x "$syscall")
        counts="$counts $syscall:$total"
        sys_kinds=$((sys_kinds + 1))
        for when in $(positions "$total" "$positions_cap"); do
          fresh_folder "$folder"
          [ "$existing" = new ] && rm -f "$folder/out"
          rm -rf "$folder.before"
          cp -a "$folder" "$folder.before"
          # shellcheck disable=SC2086
          (cd "$folder" && exec strace -f -qq -o /dev/null -e trace="$syscall" \
            -e inject="$syscall:error=EIO:when=$((before + when))" "$bin/$program" $args) <"$stdin" >"$work/err.out" 2>"$work/err"
          status=$?
          sys_runs=$((sys_runs + 1))
          written=$output
          [ "$output" = - ] || written=$folder/out
          check "$program ($scenario), $syscall call $when of $total fails" "$folder" "$written" "$work/clean.ref" \
            "$status" "$work/err" "" "$named"
        done
      done
      echo "faults: $program ($scenario):$counts"
    done <<<"$scenarios"
  done
  echo "faults: $sys_runs runs with one failing call, over $sys_kinds kinds of call in $(echo $programs | wc -w) programs"

  echo "faults: signals while the output is written (each write slowed down by strace)"
  signals="INT TERM HUP KILL"
  count=0
  during=0
  for program in $programs; do
    for signal in $signals; do
      # At moments spread over the run, each moved by up to 9 ms at random.
      for base in 0 10 20 40 60 80; do
        delay=$((base + RANDOM % 10))
        fresh_folder "$work/sig"
        rm -rf "$work/sig.before"
        cp -a "$work/sig" "$work/sig.before"
        # shellcheck disable=SC2046
        (trap - EXIT; cd "$work/sig" && exec env $default_signals strace -qq -o /dev/null -e trace=write \
          -e inject=write:delay_enter=30000 $(command_for "$program" "$work/sig/out")) >"$work/err.out" 2>"$work/err" &
        tracer=$!
        sleep "0.0$((delay / 10))$((delay % 10))"
        tracee=$(cat /proc/$tracer/task/$tracer/children 2>/dev/null)
        if [ -n "$(cd "$work/sig" && ls -A | grep -E '^\..*\.tmp-......$')" ]; then during=$((during + 1)); fi
        for pid in $tracee; do kill -s "$signal" "$pid" 2>/dev/null; done
        wait "$tracer" 2>/dev/null
        status=$?
        count=$((count + 1))
        check "$program, SIG$signal after $delay ms" "$work/sig" "$work/sig/out" "$(reference_for "$program")" \
          "$status" "$work/err" "$signal"
      done
    done
  done
  echo "faults: $count runs signalled, $during of them while a temporary existed"
else
  echo "faults: strace is not available (or may not trace here); injected errors and signals skipped"
fi

echo "faults: signals at random moments of runs at full speed"
for program in $programs; do
  for round in 1 2 3 4 5 6 7 8; do
    # Any signal whose default ends the program.
    signal=$(echo INT TERM HUP QUIT PIPE ALRM USR1 USR2 VTALRM PROF XCPU KILL | cut -d' ' -f$((RANDOM % 12 + 1)))
    fresh_folder "$work/fast"
    rm -rf "$work/fast.before"
    cp -a "$work/fast" "$work/fast.before"
    # shellcheck disable=SC2046
    (trap - EXIT; cd "$work/fast" && exec env ${default_signals:-} $(command_for "$program" "$work/fast/out")) \
      >"$work/err.out" 2>"$work/err" &
    pid=$!
    sleep "0.00$((RANDOM % 6))"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    check "$program, SIG$signal at random (round $round)" "$work/fast" "$work/fast/out" \
      "$(reference_for "$program")" "$status" "$work/err" "$signal"
  done
done

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  echo "faults: read-only folders and files (as the user nobody)"
  as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  for program in $programs; do
    for case in "ro-folder-new" "ro-folder-old" "ro-file"; do
      folder=$work/ro
      chmod -R u+w "$folder" 2>/dev/null
      fresh_folder "$folder"
      chmod 755 "$work"
      case $case in
        ro-folder-new) rm -f "$folder/out"; chmod 555 "$folder" ;;
        ro-folder-old) chmod 666 "$folder/out"; chmod 555 "$folder" ;;
        ro-file) chmod 444 "$folder/out"; chmod 777 "$folder" ;;
      esac
      # shellcheck disable=SC2086
      run_case "$program, $case" "$folder" "$folder/out" "$program" $as_nobody
      chmod 755 "$folder"
    done
  done
else
  echo "faults: not root or no setpriv; read-only part skipped"
fi

echo "faults: bad inputs leave the old output as it was"
head -c 1000 "$src/big.8xv" >"$src/cut.8xv"
bad_input() {  # what folder named command...
  local what=$1 folder=$2 named=$3
  shift 3
  rm -rf "$folder.before"
  cp -a "$folder" "$folder.before"
  (cd "$folder" && exec "$@") >"$work/err.out" 2>"$work/err"
  local status=$?
  check "$what" "$folder" "$folder/out" /nonexistent "$status" "$work/err" "" "$named"
}
fresh_folder "$work/bad"
bad_input "srcunpack of a cut file" "$work/bad" "$src/cut.8xv" "$bin/srcunpack" -F -o out "$src/cut.8xv"
bad_input "srcunpack, second input missing" "$work/bad" "$src/none.8xv" \
  "$bin/srcunpack" -F -o out "$src/big.8xv" "$src/none.8xv"
bad_input "srcpack, second input missing" "$work/bad" "$src/none.asm" \
  "$bin/srcpack" -F -o out "$src/big.asm" "$src/none.asm"
if command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true 2>/dev/null; then
  # Every read of the input fails (a first look at what kind of file it is may
  # fail without harm, when the reading that follows succeeds).
  for program in $programs; do
    case $program in
      srcpack) input=$src/big.asm ;;
      srcunpack) input=$src/big.8xv ;;
      incpack) input=$src/big.inc ;;
    esac
    fresh_folder "$work/bad"
    only_reasons='Input/output error'
    # shellcheck disable=SC2046
    bad_input "$program, reading its input fails" "$work/bad" "$input" \
      strace -qq -o /dev/null -P "$input" -e trace=read -e inject=read:error=EIO:when=1+ $(command_for "$program" out)
    only_reasons=
  done
fi
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  fresh_folder "$work/bad"
  chmod 666 "$work/bad/out"
  chmod 555 "$work/bad"
  bad_input "srcunpack of a cut file, in place only" "$work/bad" "$src/cut.8xv" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$bin/srcunpack" -F -o out "$src/cut.8xv"
  chmod 755 "$work/bad"
fi

echo "faults: odd inputs and outputs: standard streams closed or the output, no input, one output for two inputs"
# odd WHAT NAMED REASON PROGRAM ARGS [REDIRECTION]: a run in a folder holding
# a source, its variable file, an include file and old outputs must fail with
# a message naming NAMED and REASON, and change nothing.
odd() {
  local what=$1 named=$2
  only_reasons=$3
  local program=$4 args=$5 redirect=${6:-}
  local folder=$work/odd
  rm -rf "$folder" "$folder.before"
  mkdir -p "$folder/sub"
  cp "$src/small.asm" "$folder/a.asm"
  cp "$src/small.asm" "$folder/sub/a.asm"
  cp "$src/small.8xv" "$folder/a.8xv"
  cp "$src/small.8xv" "$folder/sub/prog.8xv"
  cp "$src/small.8xv" "$folder/prog.8xv"
  cp "$src/small.inc" "$folder/k.inc"
  printf 'old output\n' >"$folder/out"
  cp -a "$folder" "$folder.before"
  # shellcheck disable=SC2086
  (cd "$folder" && eval "exec $redirect" && exec "$bin/$program" $args) </dev/null >"$work/err.out" 2>"$work/err"
  local status=$?
  check "$what" "$folder" "$folder/out" /nonexistent "$status" "$work/err" "" "$named"
  only_reasons=
}
odd "srcpack -o the file on standard input" "standard input" "would replace this input" srcpack "-F -o out -" "<out"
odd "srcunpack -o the file on standard input" "standard input" "would replace this input" srcunpack "-F -o out -" "<out"
odd "incpack -o the file on standard input" "standard input" "would replace this input" incpack "-o out -" "<out"
odd "srcpack of a closed standard input" "standard input" "Bad file descriptor" srcpack "-F -o out -" "<&-"
odd "srcunpack of a closed standard input" "standard input" "Bad file descriptor" srcunpack "-F -o out -" "<&-"
odd "incpack of a closed standard input" "standard input" "Bad file descriptor" incpack "-o out -" "<&-"
odd "srcpack to a closed standard output" "standard output" "Bad file descriptor" srcpack "-o - a.asm" ">&-"
odd "srcunpack to a closed standard output" "standard output" "Bad file descriptor" srcunpack "-o - a.8xv" ">&-"
odd "incpack to a closed standard output" "standard output" "Bad file descriptor" incpack "-o - k.inc" ">&-"
odd "srcpack, answer from a closed standard input" "out" "Bad file descriptor" srcpack "-o out a.asm" "<&-"
odd "srcunpack, answer from a closed standard input" "out" "Bad file descriptor" srcunpack "-o out a.8xv" "<&-"
odd "srcpack, options without an input" "Usage: " "Usage: " srcpack "-F -o out"
odd "srcunpack, options without an input" "Usage: " "Usage: " srcunpack "-F -o out"
odd "srcpack, two inputs of one base name" "a.8xv" "would both be written" srcpack "-F a.asm sub/a.asm"
odd "srcunpack, two inputs of one base name" "prog.asm" "would both be written" srcunpack "-F prog.8xv sub/prog.8xv"
odd "srcpack, source and answer on standard input" "out" "cannot also answer" srcpack "-o out -" "<a.asm"

# A file cut inside its second variable gives back the first where nothing
# is replaced, and the status says it is damaged.
folder=$work/cut
rm -rf "$folder" && mkdir "$folder"
printf '\tret\n' >"$folder/b.asm"
"$bin/srcpack" -F -o "$folder/two.8xv" "$src/small.asm" "$folder/b.asm"
"$bin/srcunpack" -o - "$src/small.8xv" >"$folder/first.asm"
head -c $(($(wc -c <"$folder/two.8xv") - 6)) "$folder/two.8xv" >"$folder/cut.8xv"
(cd "$folder" && exec "$bin/srcunpack" -o - cut.8xv) >"$work/err.out" 2>"$work/err"
status=$?
runs=$((runs + 1))
[ "$status" -eq 2 ] && grep -q 'unexpected EOF' "$work/err" && cmp -s "$work/err.out" "$folder/first.asm" ||
  fail "srcunpack -o - of a cut file: status $status, not the variable before the cut: $(head -c 300 "$work/err")"

# A source typed at a terminal is not lost: with the output present, srcpack
# refuses at once, before anything is typed (it waited for Ctrl-D, then asked).
if command -v python3 >/dev/null 2>&1; then
  folder=$work/tty
  rm -rf "$folder" && mkdir "$folder"
  printf 'old output\n' >"$folder/out.8xv"
  cp -a "$folder" "$folder.before"
  (cd "$folder" && exec python3 - "$bin/srcpack" -) >"$work/err.out" 2>"$work/err" <<'PYTHON'
import os, pty, select, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
said, end, open_end = b"", time.time() + 10, True
while time.time() < end:
    if open_end and select.select([fd], [], [], 0.2)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            chunk = b""
        said += chunk
        open_end = bool(chunk)
    elif not open_end:
        time.sleep(0.1)
    if os.waitpid(pid, os.WNOHANG)[0] == pid:
        sys.stderr.write(said.decode(errors="replace"))
        sys.exit(0)
os.kill(pid, 9)
sys.stderr.write("still waiting for the terminal after 10 s: " + said.decode(errors="replace"))
sys.exit(1)
PYTHON
  status=$?
  runs=$((runs + 1))
  [ "$status" -eq 0 ] && grep -q 'out.8xv: .*cannot also answer' "$work/err" ||
    fail "srcpack - on a terminal with out.8xv present: $(head -c 300 "$work/err")"
  cmp -s "$folder.before/out.8xv" "$folder/out.8xv" || fail "srcpack - on a terminal: out.8xv changed"
  [ -z "$(cd "$folder" && ls -A | grep -v '^out.8xv$')" ] || fail "srcpack - on a terminal: left $(ls -A "$folder")"
else
  echo "faults: no python3; the terminal case skipped"
fi


echo "faults: outputs that are not plain files: FIFOs, devices, descriptor names, directories, long names, dangling links"
# expect WHAT STATUS ERR-PATTERN FOLDER: the last run ended with STATUS and a
# message matching ERR-PATTERN ("" for none), and left no temporary in FOLDER.
expect() {
  local what=$1 want=$2 pattern=$3 folder=$4
  runs=$((runs + 1))
  [ "$status" -eq "$want" ] || fail "$what: status $status, not $want: $(head -c 300 "$work/err")"
  if [ -z "$pattern" ]; then
    [ ! -s "$work/err" ] || fail "$what: said $(head -c 300 "$work/err")"
  else
    grep -qE -- "$pattern" "$work/err" || fail "$what: no message like '$pattern': $(head -c 300 "$work/err")"
  fi
  [ -z "$(cd "$folder" && ls -A | grep -E '\.tmp-......$')" ] || fail "$what: left $(cd "$folder" && ls -A | grep tmp-)"
}
printf 'n\n' >"$work/no"
printf 'y\n' >"$work/yes"
folder=$work/odd-out
for program in $programs; do
  rm -rf "$folder" && mkdir "$folder"
  # A FIFO without -F: no question (standard input would answer no), no
  # reading of the FIFO, and the reader gets the whole output.
  mkfifo "$folder/f"
  (timeout 20 cat "$folder/f" >"$folder/got") &
  reader=$!
  # shellcheck disable=SC2046
  (cd "$folder" && exec timeout 20 $(command_for "$program" f | sed 's/ -F / /')) <"$work/no" >"$work/err.out" 2>"$work/err"
  status=$?
  wait "$reader"
  expect "$program -o FIFO" 0 "" "$folder"
  cmp -s "$folder/got" "$(reference_for "$program")" || fail "$program -o FIFO: the reader got other bytes"
  [ -p "$folder/f" ] || fail "$program -o FIFO: the FIFO was replaced"
  # A name of standard output appended to a file: the file keeps its first line.
  printf 'line 1\n' >"$folder/log"
  # shellcheck disable=SC2046
  (cd "$folder" && exec $(command_for "$program" /dev/stdout | sed 's/ -F / /')) <"$work/no" >>"$folder/log" 2>"$work/err"
  status=$?
  expect "$program -o /dev/stdout >>log" 0 "" "$folder"
  cat <(printf 'line 1\n') "$(reference_for "$program")" | cmp -s - "$folder/log" ||
    fail "$program -o /dev/stdout >>log: log does not hold its first line and the output"
  # The null device: no question.
  # shellcheck disable=SC2046
  (cd "$folder" && exec $(command_for "$program" /dev/null | sed 's/ -F / /')) <"$work/no" >"$work/err.out" 2>"$work/err"
  status=$?
  expect "$program -o /dev/null" 0 "" "$folder"
  # A directory: refused at once.
  mkdir "$folder/adir"
  # shellcheck disable=SC2046
  (cd "$folder" && exec $(command_for "$program" adir | sed 's/ -F / /')) <"$work/yes" >"$work/err.out" 2>"$work/err"
  status=$?
  expect "$program -o adir" 1 '^adir: is a directory$' "$folder"
  [ -z "$(ls -A "$folder/adir")" ] || fail "$program -o adir: wrote into the directory"
  # Names of 244 to 255 bytes: the temporary's name is cut to fit.
  for length in 244 250 255; do
    name=$(printf "%${length}s" '' | tr ' ' n)
    # shellcheck disable=SC2046
    (cd "$folder" && exec $(command_for "$program" "$name")) >"$work/err.out" 2>"$work/err"
    status=$?
    expect "$program -o a name of $length bytes" 0 "" "$folder"
    cmp -s "$folder/$name" "$(reference_for "$program")" || fail "$program -o a name of $length bytes: wrong bytes"
    rm -f "${folder:?}/$name"
  done
done

if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  mounted=$work/full
  echo "faults: a dangling link to a full disk"
  for program in $programs; do
    for free in 0 8 24; do
      rm -rf "${work:?}/full/"* "$work/full/".[!.]* 2>/dev/null
      dd if=/dev/zero of="$work/full/filler" bs=1k count=64 2>/dev/null
      [ "$free" -eq 0 ] || truncate -s "-${free}k" "$work/full/filler"
      rm -rf "$folder" && mkdir "$folder"
      ln -s "$work/full/target" "$folder/link"
      # shellcheck disable=SC2046
      (cd "$folder" && exec $(command_for "$program" link)) >"$work/err.out" 2>"$work/err"
      status=$?
      # Written whole, or not at all.
      if [ "$status" -eq 0 ] && cmp -s "$work/full/target" "$(reference_for "$program")"; then
        expect "$program -o a dangling link to a disk with $free KiB free" 0 "" "$work/full"
      else
        expect "$program -o a dangling link to a full disk ($free KiB free)" 4 'link: .*No space left on device' \
          "$work/full"
        [ ! -e "$work/full/target" ] || fail "$program, dangling link to a full disk: left a cut target"
      fi
      [ -L "$folder/link" ] || fail "$program, dangling link to a full disk: the link is gone"
    done
  done
  umount "$work/full"
  mounted=
else
  echo "faults: cannot mount a tmpfs here; the dangling link to a full disk skipped"
fi

echo "faults: the file size limit (ulimit -f)"
for program in $programs; do
  for existing in old new; do
    # (Not 0: the message on standard error, a file here, needs room too.)
    for limit in 1 8 16; do
      fresh_folder "$work/fsize"
      [ "$existing" = new ] && rm -f "$work/fsize/out"
      rm -rf "$work/fsize.before"
      cp -a "$work/fsize" "$work/fsize.before"
      # shellcheck disable=SC2046
      (cd "$work/fsize" && ulimit -f "$limit" && exec $(command_for "$program" "$work/fsize/out")) \
        >"$work/err.out" 2>"$work/err"
      status=$?
      only_reasons='File too large'
      check "$program past a file size limit of $limit blocks ($existing output)" "$work/fsize" "$work/fsize/out" \
        "$(reference_for "$program")" "$status" "$work/err"
      only_reasons=
      [ "$status" -eq 4 ] || fail "$program past a file size limit of $limit blocks: status $status, not 4"
    done
  done
done

if command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true 2>/dev/null; then
  echo "faults: every signal whose default ends the program, while the temporary is written"
  count=0
  during=0
  for program in $programs; do
    # (Not SEGV: a sanitizer build takes it for a fault of its own, which it reports.)
    for signal in QUIT PIPE ALRM USR1 USR2 VTALRM PROF XCPU PWR RTMIN RTMAX ABRT; do
      for base in 10 50; do
        delay=$((base + RANDOM % 10))
        fresh_folder "$work/sig"
        rm -rf "$work/sig.before"
        cp -a "$work/sig" "$work/sig.before"
        # shellcheck disable=SC2046
        (trap - EXIT; cd "$work/sig" && exec env $default_signals strace -qq -o /dev/null -e trace=write \
          -e inject=write:delay_enter=30000 $(command_for "$program" "$work/sig/out")) >"$work/err.out" 2>"$work/err" &
        tracer=$!
        sleep "0.0$((delay / 10))$((delay % 10))"
        tracee=$(cat /proc/$tracer/task/$tracer/children 2>/dev/null)
        if [ -n "$(cd "$work/sig" && ls -A | grep -E '^\..*\.tmp-......$')" ]; then during=$((during + 1)); fi
        for pid in $tracee; do kill -s "$signal" "$pid" 2>/dev/null; done
        wait "$tracer" 2>/dev/null
        status=$?
        count=$((count + 1))
        check "$program, SIG$signal after $delay ms" "$work/sig" "$work/sig/out" "$(reference_for "$program")" \
          "$status" "$work/err" "$signal"
      done
    done
  done
  echo "faults: $count runs signalled, $during of them while a temporary existed"

  # A file with an ACL and an extended attribute keeps both, and its owner,
  # whichever call of keeping them fails; a temporary that cannot be removed
  # is named.
  if command -v setfacl >/dev/null 2>&1 && command -v getfacl >/dev/null 2>&1 && command -v setfattr >/dev/null 2>&1 &&
     (: >"$work/probe" && setfacl -m u:65534:r "$work/probe" && setfattr -n user.probe -v 1 "$work/probe") 2>/dev/null; then
    echo "faults: a file with an ACL and extended attributes, its keeping made to fail"
    attributes_of() { (cd "$1" && getfacl -cn out && getfattr -d -m - out) 2>/dev/null | grep -v '^#'; }
    for program in $programs; do
      for inject in fchown:EIO fchmod:EIO listxattr:EIO getxattr:EIO fsetxattr:EIO fsetxattr:EOPNOTSUPP \
                    fremovexattr:EIO rename:EIO write:ENOSPC; do
        syscall=${inject%%:*}
        for when in 1 2 3; do
          fresh_folder "$work/acl"
          chmod 640 "$work/acl/out"
          [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$work/acl/out"
          setfacl -m u:65534:r,m::rw "$work/acl/out"
          setfattr -n user.origin -v class "$work/acl/out"
          attributes_of "$work/acl" >"$work/acl.attributes"
          run_case "$program, $syscall fails with ${inject#*:} (call $when) on a file with an ACL" "$work/acl" \
            "$work/acl/out" "$program" strace -qq -f -o /dev/null -e trace="$syscall" \
            -e inject="$syscall:error=${inject#*:}:when=$when"
          attributes_of "$work/acl" | cmp -s - "$work/acl.attributes" ||
            fail "$program, $syscall fails (call $when): the ACL or attributes of out changed"
        done
      done
      # Removing the temporary after a failed write fails too: it is named.
      fresh_folder "$work/acl"
      (cd "$work/acl" && exec strace -qq -f -o /dev/null -e trace=write,unlink -e inject=write:error=EIO:when=1 \
        -e inject=unlink:error=EIO $(command_for "$program" "$work/acl/out")) >"$work/err.out" 2>"$work/err"
      status=$?
      runs=$((runs + 1))
      left=$(cd "$work/acl" && ls -A | grep -E '^\.out\.tmp-......$')
      { [ "$status" -eq 4 ] && [ -n "$left" ] && grep -qF "cannot remove the temporary file $work/acl/$left: Input/output error" "$work/err"; } ||
        fail "$program, the temporary cannot be removed: status $status, not named: $(head -c 300 "$work/err")"
      cmp -s "$work/acl/out" <(printf 'old output\n') || fail "$program, the temporary cannot be removed: out changed"
    done
  else
    echo "faults: no ACLs or extended attributes here (setfacl, setfattr); that part skipped"
  fi
fi

echo "faults: $runs runs checked, $failures failures"
[ "$failures" -eq 0 ]
