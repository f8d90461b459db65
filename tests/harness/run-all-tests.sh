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
# One at a time: two Direct3D programs in one virtual desktop can still crash Wine's GL
# teardown at process exit (seen with the devices released before exit, too). Each test takes
# a slot of the desktop (tests/harness/wine-desktop.json, full-screen runs take all of them),
# so handing that file to `ctest -j N` as its resource file keeps full-screen runs apart when
# the tests are run side by side by hand.
run ctest --test-dir build/win32 --output-on-failure -j 1
run ctest --test-dir build/win64 --output-on-failure -j 1
run ctest --test-dir build/native --output-on-failure -L e2e
# The 64-bit saver is a product too: the same end-to-end tests (the installer holds both).
run env VELLMAR_SCR="$here/build/win64/Vellmar.scr" ctest --test-dir build/native --output-on-failure -L e2e -E e2e.test_installer
exit $fail
