#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own test prefix. CTest uses this as the
# cross-compiling emulator; the e2e harness and the Makefile use it too.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/tests/harness/ensure-prefix.sh" >/dev/null
exec wine "$@"
