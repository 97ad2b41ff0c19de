#!/usr/bin/env bash
# The Windows programs, run under Wine, against the native ones (see
# tests/compare_builds.sh). Wine runs with the WINEPREFIX of the environment.
# Usage: tests/windows_compare.sh NATIVE_BIN WINDOWS_BIN [DERIVED [OPTION_SETS]]
set -euo pipefail
wine=${QRN_WINE:-$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)}
export WINEDEBUG=-all QRN_COMPARE_RUNNER=$wine QRN_COMPARE_SUFFIX=.exe

# First, Ctrl-C: Wine passes SIGINT on as CTRL_C_EVENT, which must end a
# program with the status of an interrupted one (STATUS_CONTROL_C_EXIT, of
# which the shell sees the low byte, 58), not 0. The program waits on a
# FIFO as its standard input, which nobody writes to.
interrupt_dir=$(mktemp -d)
trap 'rm -rf "$interrupt_dir"' EXIT
mkfifo "$interrupt_dir/in"
sleep 60 >"$interrupt_dir/in" &
writer=$!
default_signals=
if env --default-signal true 2>/dev/null; then default_signals=--default-signal; fi
windows_bin=$(cd "$2" && pwd)
(cd "$interrupt_dir" && exec env $default_signals "$wine" "$windows_bin/srcpack.exe" -o "interrupted-$$.8xv" -) \
  <"$interrupt_dir/in" >/dev/null 2>"$interrupt_dir/err" &
runner=$!
# Wine starts the program in a process of its own: the newest that matches,
# once it is up.
sleep 2
program_pid=
for _ in $(seq 100); do
  program_pid=$(pgrep -n -f "srcpack.exe -o interrupted-$$.8xv" || true)
  [ -n "$program_pid" ] && break
  sleep 0.1
done
# Time to reach its read of standard input (a console handler is set up on the way).
sleep 2
if [ -n "$program_pid" ]; then kill -INT "$program_pid" 2>/dev/null || true; fi
status=0
wait "$runner" || status=$?
kill "$writer" 2>/dev/null || true
if [ "$status" -ne 58 ]; then
  echo "windows_compare: srcpack.exe ended by Ctrl-C with status $status, not 58 (STATUS_CONTROL_C_EXIT): $(head -c 300 "$interrupt_dir/err")"
  exit 1
fi
echo "windows_compare: Ctrl-C ends srcpack.exe with STATUS_CONTROL_C_EXIT"
trap - EXIT
rm -rf "$interrupt_dir"

exec "$(dirname "$0")/compare_builds.sh" "$@"
