#!/usr/bin/env bash
# make repro: builds the committed sources twice from scratch, in two different folders and
# without a compiler cache, and compares the hashes of both savers and the installer. Exits
# non-zero when any differs. Slow (two clean builds), so not part of make test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-6}
work=$(mktemp -d /tmp/vellmar-repro.XXXXXX)
if [ -z "${REPRO_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; fi
rev=$(git -C "$root" rev-parse HEAD)
echo "repro: building $rev twice in $work"
for n in 1 2; do
  src="$work/build-$n/src"
  mkdir -p "$src"
  git -C "$root" archive --format=tar "$rev" | tar -x -C "$src"
  (
    cd "$src"
    export CCACHE_DISABLE=1
    unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    cmake --preset native >/dev/null
    cmake --build --preset native -j "$jobs" --target vellmar_assets >/dev/null
    for p in win32 win64; do
      cmake --preset "$p" >/dev/null
      cmake --build --preset "$p" -j "$jobs" --target Vellmar >/dev/null
    done
    bash scripts/dist.sh >/dev/null
    cd build
    sha256sum win32/Vellmar.scr win64/Vellmar.scr dist/VellmarSetup.exe > "$work/sums-$n"
  ) || { echo "repro: build $n failed"; exit 2; }
done
cat "$work/sums-1"
if cmp -s "$work/sums-1" "$work/sums-2"; then
  echo "repro: both builds are byte-identical"
else
  echo "repro: the builds differ:"
  diff "$work/sums-1" "$work/sums-2" || true
  exit 1
fi
