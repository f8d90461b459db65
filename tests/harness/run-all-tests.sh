#!/usr/bin/env bash
# Every test of every preset: native unit tests (and the end-to-end tests, which are part of
# the native CTest tree), then the Windows-side tests of win32 and win64 under Wine.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$here"
jobs=$(nproc)
fail=0
run() { echo "== $*"; "$@" || fail=1; }
run ctest --test-dir build/native --output-on-failure -j "$jobs" -LE e2e
# Side by side: each test takes a slot of the desktop, full-screen runs take all of them (the
# devices are released before they exit, which keeps Wine's GL teardown from crashing when two
# Direct3D programs end together).
desktop="$here/tests/harness/wine-desktop.json"
run ctest --test-dir build/win32 --output-on-failure -j "$jobs" --resource-spec-file "$desktop"
run ctest --test-dir build/win64 --output-on-failure -j "$jobs" --resource-spec-file "$desktop"
run ctest --test-dir build/native --output-on-failure -L e2e
exit $fail
