#!/usr/bin/env bash
# Creates the isolated Wine prefix of the test runs once (never ~/.wine) and reuses it.
# A prefix made before the 32-bit Wine was installed cannot start i686 programs: such a
# prefix is recognised by its missing syswow64 folder and made anew.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
stamp="$prefix/.vellmar-ready-2"
if [ -f "$stamp" ] && [ -d "$prefix/drive_c/windows/syswow64" ]; then
  exit 0
fi
lock="$prefix.lock"
mkdir -p "$(dirname "$prefix")"
exec 9>"$lock"
flock 9
if [ -f "$stamp" ] && [ -d "$prefix/drive_c/windows/syswow64" ]; then
  exit 0
fi
rm -rf "$prefix"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine wineboot -i >/dev/null 2>&1 || true
wineserver -w || true
if [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
  echo "ensure-prefix: could not create a 32/64-bit Wine prefix at $prefix" >&2
  exit 1
fi
# No crash dialogs in tests: a crash ends the process and the test sees the exit code.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
# Every program of the prefix runs in a 1024 x 768 virtual desktop unless started with its own
# (explorer /desktop=...): inside one, Wine offers the usual list of display modes, so mode
# enumeration and full-screen mode switches are real.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1 || true
wineserver -w || true
touch "$stamp"
