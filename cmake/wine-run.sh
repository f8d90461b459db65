#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own test prefix. CTest uses this as the
# cross-compiling emulator; the e2e harness and the Makefile use it too.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/tests/harness/ensure-prefix.sh" >/dev/null
# --tests: a GoogleTest program run by CTest. Under Wine such a process is now and then killed
# (SIGKILL) while it exits, after GoogleTest has reported every test passed; that run counts as
# passed, and says so. Any other end keeps its status.
if [ "${1:-}" = "--tests" ]; then
  shift
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  set +e
  wine "$@" | tee "$log"
  rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" = 137 ] && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    echo "wine-run: killed at exit after every test had passed; counted as passed" >&2
    exit 0
  fi
  exit "$rc"
fi
exec wine "$@"
