#!/usr/bin/env bash
# Runs every benchmark script in tests/bench/ against the optimised build in build/bench.
# Benchmarks print figures; they never pass or fail on timing.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for b in "$here"/tests/bench/*.sh; do
  [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  bash "$b" "$here/build/bench"
done
