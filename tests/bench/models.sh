#!/usr/bin/env bash
# CPU skinning of the animated models: per model, per vertex and for one whole frame. Uses the
# generated models when they are there, stand-ins of similar size otherwise.
set -euo pipefail
build="${1:?build dir}"
meshes="$(cd "$build/.." && pwd)/assets/scene/Meshes"
if [ -d "$meshes" ]; then
  "$build/tests/unit/models/models_bench" "$meshes"
else
  "$build/tests/unit/models/models_bench"
fi
# The same figures from the product's own 32-bit build (x87 code with an SSE kernel chosen at
# run time), under Wine, when the win32 tree has it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win="$(cd "$build/.." && pwd)/win32/tests/win/models/models_bench_win.exe"
if [ -x "$win" ] && [ -d "$meshes" ] && command -v wine >/dev/null; then
  echo "-- 32-bit saver build under Wine:"
  "$here/cmake/wine-run.sh" "$win" "$(winepath -w "$meshes" 2>/dev/null || echo "$meshes")" | tail -n 9
fi
# The scene archive against the files packed into it.
manifest="$(cd "$build/.." && pwd)/native/media453-manifest.txt"
archive="$(cd "$build/.." && pwd)/assets/media453.rar"
if [ -f "$manifest" ] && [ -f "$archive" ]; then
  total=0
  count=0
  while IFS=$'\t' read -r _ file; do
    [ -f "$file" ] || continue
    total=$((total + $(stat -c %s "$file")))
    count=$((count + 1))
  done <"$manifest"
  packed=$(stat -c %s "$archive")
  echo "archive 453: $packed bytes for $count files of $total bytes ($(awk "BEGIN{printf \"%.1f\", 100*$packed/$total}")%)"
fi
