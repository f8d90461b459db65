#!/usr/bin/env bash
# Every test of every preset, the layers side by side:
# - the native unit tests (and tool tests, fuzz replays), `ctest -j`;
# - the Windows-side tests of win32 and of win64, each tree in a session of its own
#   (tests/harness/session.sh: its own Xvfb, wineserver and Wine prefix), `ctest -j` by the
#   tree's test preset, which gives CTest the desktop's slots as its resource file
#   (tests/harness/wine-desktop.json): a case takes
#   one slot, a WHOLE_DESKTOP binary (full-screen runs) all of them, so it runs alone in its
#   desktop;
# - the end-to-end modules for both savers, `ctest -j`, each module with its own Xvfb and
#   prefix (made by the harness).
# Then a summary: each layer's time, the slowest tests of the run, and how often a
# Windows-side program died by a signal at exit after every test had passed (wine-run.sh
# counts those as passed and records them in the build tree).
#
# Parallelism: VELLMAR_TEST_JOBS (default nproc) is the number of end-to-end modules at once
# and of Windows-side cases at once in each tree; the two Windows-side trees and the native
# tests run first, side by side, then the end-to-end modules. A machine with fewer than four
# processors runs the Windows-side trees one after the other.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$here"
jobs=${VELLMAR_TEST_JOBS:-$(nproc)}
base=${VELLMAR_WINEPREFIX:-$here/build/wineprefix}
out="$here/build/test-run"
rm -rf "$out"
mkdir -p "$out"
rm -f build/win32/wine-exit-crashes.tsv build/win64/wine-exit-crashes.tsv
export VELLMAR_TEST_TIMES="$out/e2e-times.tsv" VELLMAR_TEST_LOGS="$out/e2e"
: > "$VELLMAR_TEST_TIMES"

# Wine's Direct3D runs its command stream in a thread of its own (CSMT), and that thread and the
# program's wait for each other by spinning. With more Direct3D programs than free processors,
# as when the layers and modules run side by side, the spinning takes the processors from the
# work: on one processor the saver needs some 30 s instead of 3 s for its first frame and draws
# under 2 frames a second instead of 12, and waits for frames run out. With CSMT off the
# program's thread draws itself, which no test depends on. Benchmarks and soaks keep Wine's
# default; set WINE_D3D_CONFIG yourself to choose otherwise.
export WINE_D3D_CONFIG="${WINE_D3D_CONFIG-csmt=0}"

# The cases of one Windows-side tree run one at a time: started side by side in one prefix,
# Wine now and then fails to set up the display for one of them ("Failed to initialise output
# \\.\DISPLAY1") and it gets no Direct3D device. Serially a tree takes about as long (the two
# trees still run side by side, each in its own session).
win_jobs=${VELLMAR_WIN_TEST_JOBS:-1}

# layer NAME COMMAND...: runs COMMAND with its output in $out/NAME.log, its time and status in
# $out/NAME.status.
layer() {
  local name=$1
  shift
  local start end rc
  start=$(date +%s.%N)
  "$@" > "$out/$name.log" 2>&1
  rc=$?
  end=$(date +%s.%N)
  echo "$rc $start $end" > "$out/$name.status"
  echo "-- $name done: status $rc after $(awk "BEGIN { printf \"%.0f\", $end - $start }") s" >&2
  return $rc
}
native() {
  ctest --test-dir build/native --output-on-failure -j "$jobs" -LE e2e \
    --output-junit "$out/native.xml"
}
windows_tree() {
  local tree=$1
  # Wine's error lines on the programs' output, which CTest shows for a case that fails (a
  # device that could not be made says why there).
  WINEDEBUG="${WINEDEBUG:--all,err+all}" VELLMAR_WINEPREFIX="$base-$tree" tests/harness/session.sh \
    ctest --preset "$tree" --test-dir "build/$tree" -j "$win_jobs" --output-junit "$out/$tree.xml"
}
e2e() {
  VELLMAR_WINEPREFIX="$base" ctest --test-dir build/native --output-on-failure -j "$jobs" -L e2e \
    --output-junit "$out/e2e.xml"
}
show() {  # prints a layer's log as it was written, once it has ended
  echo "== $1"
  cat "$out/$1.log"
}

# The template prefix first, once, before the sessions that copy it start side by side.
VELLMAR_WINEPREFIX="${VELLMAR_WINE_TEMPLATE:-$here/build/wineprefix-template}" \
  tests/harness/ensure-prefix.sh || exit 1

layer native native &
native_pid=$!
if [ "$jobs" -ge 4 ]; then
  layer win32 windows_tree win32 &
  w32=$!
  layer win64 windows_tree win64 &
  w64=$!
  wait "$w32" "$w64"
else
  layer win32 windows_tree win32
  layer win64 windows_tree win64
fi
wait "$native_pid"
show native
show win32
show win64
echo "== e2e"
: > "$out/e2e.log"
layer e2e e2e &
e2e_pid=$!
# The end-to-end layer runs alone: its log is shown as it grows.
tail -n +1 --pid="$e2e_pid" -f "$out/e2e.log" 2>/dev/null
wait "$e2e_pid"

python3 "$here/tests/harness/summary.py" "$out" build/win32/wine-exit-crashes.tsv \
  build/win64/wine-exit-crashes.tsv
fail=0
for s in "$out"/*.status; do
  read -r rc _ < "$s"
  [ "$rc" = 0 ] || fail=1
done
exit $fail
