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
    # Each such end is recorded in the program's build tree (the folder above it holding
    # CMakeCache.txt), one line each: time, program, signal, the cases it ran. The test run's
    # summary counts them, so that they are seen although they pass.
    dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd || true)
    while [ -n "$dir" ] && [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    if [ -n "$dir" ] && [ -f "$dir/CMakeCache.txt" ]; then
      filter=$(printf '%s\n' "$@" | sed -n 's/^--gtest_filter=//p' | head -n 1)
      printf '%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$(basename "$1")" "$signal" \
        "${filter:-all}" >> "$dir/wine-exit-crashes.tsv"
    fi
    exit 0
  fi
  exit "$rc"
fi
exec wine "$@"
