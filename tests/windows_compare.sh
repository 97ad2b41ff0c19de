#!/usr/bin/env bash
# The Windows programs, run under Wine, against the native ones (see
# tests/compare_builds.sh). Wine runs with the WINEPREFIX of the environment.
# Usage: tests/windows_compare.sh NATIVE_BIN WINDOWS_BIN [DERIVED [OPTION_SETS]]
set -euo pipefail
wine=${QRN_WINE:-$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)}
export WINEDEBUG=-all QRN_COMPARE_RUNNER=$wine QRN_COMPARE_SUFFIX=.exe
exec "$(dirname "$0")/compare_builds.sh" "$@"
