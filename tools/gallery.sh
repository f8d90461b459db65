#!/usr/bin/env bash
# make gallery: draws every model of the scene archive under Wine through the saver's own model
# loading and drawing, lit and fogged as the scene draws it, from three sides at three times of
# its animation, into build/gallery/<model>-<view>-t<time>.png, and a labelled contact sheet
# build/gallery/index.png (one row per model). The triangle and vertex counts go to
# build/gallery/models.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
jobs="${JOBS:-6}"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target vellmargallery
out="$here/build/gallery"
rm -rf "$out"
mkdir -p "$out"
winout="Z:${out//\//\\}"
# shellcheck disable=SC2068
bash tests/harness/session.sh bash cmake/wine-run.sh build/win32/tools/vellmargallery.exe "$winout" $@ \
  | tr -d '\r' | tee "$out/models.tsv"
{
  printf '%-14s %6s %9s %8s\n' model meshes triangles vertices
  awk -F'\t' '{ printf "%-14s %6d %9d %8d\n", $1, $2, $3, $4; t += $3; v += $4 } END { printf "%-14s %6s %9d %8d\n", "total", "", t, v }' "$out/models.tsv"
} > "$out/models.txt"
cat "$out/models.txt"
# The contact sheet: one row per model, its nine pictures labelled with view and time.
rows=()
while IFS=$'\t' read -r name _; do
  [ -n "$name" ] || continue
  files=()
  for v in side front below; do
    for t in 0 1 2; do files+=("$out/$name-$v-t$t.png"); done
  done
  /usr/bin/montage -font DejaVu-Sans -pointsize 12 -label '%t' "${files[@]}" -tile 9x1 -geometry 200x150+2+2 \
    -title "$name" "$out/row-$name.png"
  rows+=("$out/row-$name.png")
done < "$out/models.tsv"
/usr/bin/convert "${rows[@]}" -append "$out/index.png"
rm -f "${rows[@]}"
echo "gallery: $out/index.png"
