#!/usr/bin/env bash
# Media archive figures: packing speed, packed size against gzip -9, and extraction throughput
# of `mediaarchive extract` against unar on the same archive (median of several runs).
# Usage: archive.sh BUILD_DIR (an optimised build holding tools/mediaarchive). Prints figures only.
set -uo pipefail
build=${1:?build dir}
tool="$build/tools/mediaarchive"
runs=${ARCHIVE_BENCH_RUNS:-5}
[ -x "$tool" ] || { echo "archive bench: $tool not built"; exit 0; }
# ARCHIVE_BENCH_WORK=DIR keeps the data and the archive in DIR (for profiling) instead of a
# temporary folder removed at the end.
if [ -n "${ARCHIVE_BENCH_WORK:-}" ]; then
  work=$ARCHIVE_BENCH_WORK
  rm -rf "$work" && mkdir -p "$work"
else
  work=$(mktemp -d /tmp/vellmar-archive-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

# About 24 MB of varied, deterministic data.
python3 - "$work/data" "$(cd "$(dirname "$0")/../.." && pwd)" <<'PY'
import math, os, random, struct, sys, glob
out, root = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
rnd = random.Random(1234)
words = open(os.path.join(root, "CMakeLists.txt")).read().split() + \
    "the ship sails over a calm sea while fish and a shark swim below the light rays".split()
def w(name, data):
    open(os.path.join(out, name), "wb").write(data)
w("text.txt", " ".join(rnd.choice(words) + ("\n" if rnd.random() < 0.08 else "") for _ in range(900000)).encode())
src = b""
for p in sorted(glob.glob(os.path.join(root, "*", "*.cpp")) + glob.glob(os.path.join(root, "*", "*.h"))):
    src += open(p, "rb").read()
w("sources.txt", (src * (1 + 3000000 // max(1, len(src))))[:3000000])
pcm = bytearray()
for i in range(1500000):
    l = int(9000 * math.sin(i * 0.0123) + 3000 * math.sin(i * 0.071) + rnd.randint(-40, 40))
    r = int(8000 * math.sin(i * 0.0131 + 1) + 2000 * math.sin(i * 0.05) + rnd.randint(-40, 40))
    pcm += struct.pack("<hh", l, r)
w("music.raw", bytes(pcm))
w("mono8.raw", bytes((128 + int(90 * math.sin(i * 0.02)) + rnd.randint(-2, 2)) & 255 for i in range(2000000)))
rec = bytearray()
for i in range(200000):
    rec += struct.pack("<3f3fI2f", i * 0.25, math.sin(i * 0.01) * 50, 100.0, 0.0, 1.0, 0.0, 0xFF808080, (i % 64) / 64, (i // 64 % 64) / 64)
w("mesh.bin", bytes(rec))
w("random.bin", bytes(rnd.getrandbits(8) for _ in range(2000000)))
w("zeros.bin", bytes(1000000))
PY

args=()
total=0
for f in "$work"/data/*; do
  args+=("Media\\$(basename "$f")=$f")
  total=$((total + $(stat -c %s "$f")))
done
mb=$(python3 -c "print($total/1048576)")

t0=$(date +%s.%N)
"$tool" pack "$work/a.rar" "${args[@]}"
t1=$(date +%s.%N)
packed=$(stat -c %s "$work/a.rar")
gz=0; gzc=0; packc=0
for f in "$work"/data/*; do
  s=$(gzip -9 -c "$f" | wc -c); gz=$((gz + s))
  [ "$(basename "$f")" = random.bin ] || gzc=$((gzc + s))
done
while IFS=$'\t' read -r name unp pk rest; do
  [ "$name" = 'Media\random.bin' ] || packc=$((packc + pk))
done < <("$tool" list "$work/a.rar")

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ours=(); theirs=()
for i in $(seq "$runs"); do
  rm -rf "$work/x" "$work/u"
  a=$(date +%s.%N); "$tool" extract "$work/a.rar" -o "$work/x" >/dev/null; b=$(date +%s.%N)
  ours+=("$(python3 -c "print($b-$a)")")
  if command -v unar >/dev/null; then
    a=$(date +%s.%N); unar -q -f -o "$work/u" "$work/a.rar" >/dev/null; b=$(date +%s.%N)
    theirs+=("$(python3 -c "print($b-$a)")")
  fi
done
cmp -s "$work/x/Media/text.txt" "$work/data/text.txt" || echo "WARNING: extracted text.txt differs"
mo=$(printf '%s\n' "${ours[@]}" | median)
printf 'archive: %.1f MB of input, %d entries\n' "$mb" "${#args[@]}"
printf 'pack: %.2f s, %.1f MB/s\n' "$(python3 -c "print($t1-$t0)")" "$(python3 -c "print($mb/($t1-$t0))")"
printf 'size: ours %d bytes, gzip -9 %d bytes (ratio %.3f); compressible files only: ours %d, gzip -9 %d (ratio %.3f)\n' \
  "$packed" "$gz" "$(python3 -c "print($packed/$gz)")" "$packc" "$gzc" "$(python3 -c "print($packc/$gzc)")"
printf 'extract (mediaarchive): median %.3f s of %d runs, %.1f MB/s  [%s]\n' "$mo" "$runs" "$(python3 -c "print($mb/$mo)")" "${ours[*]}"
if [ "${#theirs[@]}" -gt 0 ]; then
  mu=$(printf '%s\n' "${theirs[@]}" | median)
  printf 'extract (unar):         median %.3f s of %d runs, %.1f MB/s  [%s]\n' "$mu" "$runs" "$(python3 -c "print($mb/$mu)")" "${theirs[*]}"
  printf 'extraction speed-up over unar: %.2fx\n' "$(python3 -c "print($mu/$mo)")"
fi
