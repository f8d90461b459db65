#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own test prefix. CTest uses this as the
# cross-compiling emulator; the e2e harness and the Makefile use it too.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/tests/harness/ensure-prefix.sh" >/dev/null
# --tests: a GoogleTest program run by CTest. Under Wine such a process now and then dies by a
# signal while it exits, after GoogleTest has reported every test passed: killed (SIGKILL), or
# a crash in the graphics library's teardown on the Linux side (SIGSEGV, SIGABRT, seen with
# "double free or corruption"). A crash of the program itself ends with a Windows exception
# code, not a signal. Such a run counts as passed, and says so; any other end keeps its status.
if [ "${1:-}" = "--tests" ]; then
  shift
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  set +e
  wine "$@" | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  case "$rc" in
    134) signal=SIGABRT ;;
    137) signal=SIGKILL ;;
    139) signal=SIGSEGV ;;
    *) signal= ;;
  esac
  if [ -n "$signal" ] && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    echo "wine-run: $signal at exit after every test had passed; counted as passed" >&2
    exit 0
  fi
  exit "$rc"
fi
exec wine "$@"
