#!/usr/bin/env bash
# Packing at scale: time, peak memory and size of `mediaarchive pack` beside `gzip -6` on the
# same data, PACK_BENCH_MB megabytes (default 200) each of text with a large vocabulary, text
# with a small one, 16-bit stereo audio-like samples and random bytes.
# Usage: pack_scale.sh BUILD_DIR (an optimised build holding tools/mediaarchive). Prints figures only.
set -uo pipefail
build=${1:?build dir}
tool="$build/tools/mediaarchive"
mb=${PACK_BENCH_MB:-200}
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$tool" ] || { echo "pack bench: $tool not built"; exit 0; }
command -v c++ >/dev/null || { echo "pack bench: no C++ compiler for the data generator"; exit 0; }
[ -x /usr/bin/time ] || { echo "pack bench: /usr/bin/time missing"; exit 0; }
work=$(mktemp -d /tmp/vellmar-pack-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
c++ -O2 -o "$work/pack_data" "$here/pack_data.cpp" || exit 0

printf '%-12s %8s | %9s %9s %12s | %9s %9s %12s | %s\n' data MB "ours s" "ours MB" "ours bytes" "gzip s" "gzip MB" "gzip bytes" "time ratio"
for kind in text smalltext audio random; do
  "$work/pack_data" "$kind" "$mb" > "$work/in"
  /usr/bin/time -o "$work/t1" -f '%e %M' "$tool" pack "$work/a.rar" "x=$work/in" || echo "pack failed"
  /usr/bin/time -o "$work/t2" -f '%e %M' gzip -6 -c "$work/in" > "$work/a.gz"
  read -r ot om < "$work/t1"
  read -r gt gm < "$work/t2"
  printf '%-12s %8d | %9.2f %9.1f %12d | %9.2f %9.1f %12d | %.2f\n' "$kind" "$mb" "$ot" "$(python3 -c "print($om/1024)")" \
    "$(stat -c %s "$work/a.rar")" "$gt" "$(python3 -c "print($gm/1024)")" "$(stat -c %s "$work/a.gz")" \
    "$(python3 -c "print($ot/max($gt,0.01))")"
  rm -f "$work/a.rar" "$work/a.gz"
done
