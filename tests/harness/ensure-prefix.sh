#!/usr/bin/env bash
# Creates the isolated Wine prefix of the test runs once (never ~/.wine) and reuses it.
#
# Every prefix is a copy of one template, made once by `wineboot` (build/wineprefix-template,
# or VELLMAR_WINE_TEMPLATE) and never run in afterwards: the test sessions that run side by
# side each get a prefix of their own in well under a second instead of a wineboot each. The
# copy hard-links Wine's program folders of the template (drive_c/windows/system32, syswow64,
# winsxs: some 1.3 GB of Wine's own DLLs, which nothing of ours writes in place) when it can,
# and copies everything else, the registry files among them.
#
# A prefix made before the 32-bit Wine was installed cannot start i686 programs: such a
# prefix (or template) is recognised by its missing syswow64 folder and made anew.
#
# With --xinerama the prefix is one for a display of several X screens joined by Xinerama:
# its programs run without a virtual desktop (a virtual desktop is one monitor) and Wine's X11
# driver takes the monitors from Xinerama instead of XRandR (`UseXRandR` = N), so that Wine
# lists one display device, monitor and Direct3D adapter per screen. Use such a prefix for
# nothing else: every program in it sees the X display as it is.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix="${VELLMAR_WINEPREFIX:-$here/build/wineprefix}"
template="${VELLMAR_WINE_TEMPLATE:-$here/build/wineprefix-template}"
stamp_name=.vellmar-ready-2
xinerama_stamp=.vellmar-xinerama
xinerama=0
[ "${1:-}" = "--xinerama" ] && xinerama=1

ready() { [ -f "$1/$stamp_name" ] && [ -d "$1/drive_c/windows/syswow64" ]; }
done_here() { ready "$prefix" && { [ "$xinerama" = 0 ] || [ -f "$prefix/$xinerama_stamp" ]; }; }

# The Xinerama settings, once, into a ready prefix (under its lock; nothing runs in it yet).
make_xinerama() {
  [ "$xinerama" = 1 ] && [ ! -f "$prefix/$xinerama_stamp" ] || return 0
  (
    export WINEPREFIX="$prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w || true
  ) || { echo "ensure-prefix: could not set up $prefix for Xinerama" >&2; exit 1; }
  touch "$prefix/$xinerama_stamp"
}

done_here && exit 0

# wineboot into $1 (under its lock), with the settings every test prefix has.
make_fresh() {
  local p=$1
  rm -rf "$p"
  (
    export WINEPREFIX="$p"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY
    wine wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    if [ ! -d "$p/drive_c/windows/syswow64" ]; then
      echo "ensure-prefix: could not create a 32/64-bit Wine prefix at $p" >&2
      exit 1
    fi
    # No crash dialogs in tests: a crash ends the process and the test sees the exit code.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    # Every program of the prefix runs in a 1024 x 768 virtual desktop unless started with its
    # own (explorer /desktop=...): inside one, Wine offers the usual list of display modes, so
    # mode enumeration and full-screen mode switches are real.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1 || true
    # Ends the server only once it has written the registry files out.
    wineserver -w || true
  ) || exit 1
  touch "$p/$stamp_name"
}

mkdir -p "$(dirname "$prefix")" "$(dirname "$template")"

if [ "$(realpath -m "$prefix")" = "$(realpath -m "$template")" ]; then
  exec 9>"$prefix.lock"
  flock 9
  ready "$prefix" || make_fresh "$prefix"
  make_xinerama
  exit 0
fi

# The template first (once, whoever comes first; the others wait for it).
if ! ready "$template"; then
  exec 8>"$template.lock"
  flock 8
  ready "$template" || make_fresh "$template"
  exec 8>&-
fi

exec 9>"$prefix.lock"
flock 9
if ready "$prefix"; then
  make_xinerama
  exit 0
fi
rm -rf "$prefix" "$prefix.new"
mkdir -p "$prefix.new"
linked=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
excludes=()
for d in "${linked[@]}"; do excludes+=(--exclude="./$d"); done
# Everything but the linked folders as a copy (tar keeps symbolic links, modes and times).
tar -C "$template" "${excludes[@]}" --exclude="./wineserver" --exclude="./$stamp_name" -cf - . |
  tar -C "$prefix.new" -xf -
for d in "${linked[@]}"; do
  [ -d "$template/$d" ] || continue
  mkdir -p "$(dirname "$prefix.new/$d")"
  cp -a --link "$template/$d" "$prefix.new/$d" 2>/dev/null || {
    rm -rf "${prefix:?}.new/$d"
    cp -a "$template/$d" "$prefix.new/$d"
  }
done
touch "$prefix.new/$stamp_name"
mv "$prefix.new" "$prefix"
make_xinerama
