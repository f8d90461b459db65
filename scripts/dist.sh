#!/usr/bin/env bash
# make dist: the installer, both savers, the user README and SHA-256 checksums in build/dist/.
# Expects the win32 and win64 builds to be done.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLMAR_BUILD_ROOT:-$root/build}
dist=$build/dist
for f in "$build/win32/Vellmar.scr" "$build/win64/Vellmar.scr" "$build/win32/version.txt"; do
  [ -f "$f" ] || { echo "dist: $f is missing (build win32 and win64 first)" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "dist: makensis is missing (scripts/setup.sh installs nsis)" >&2; exit 1; }
version=$(tr -d '[:space:]' < "$build/win32/version.txt")
rm -rf "$dist"
mkdir -p "$dist/win32" "$dist/win64"
cp "$build/win32/Vellmar.scr" "$dist/win32/Vellmar.scr"
cp "$build/win64/Vellmar.scr" "$dist/win64/Vellmar.scr"
cp "$root/installer/README.txt" "$dist/README.txt"
makensis -V2 -NOCD -DVERSION="$version" -DSCR32="$dist/win32/Vellmar.scr" -DSCR64="$dist/win64/Vellmar.scr" \
  -DREADME="$dist/README.txt" -DOUTFILE="$dist/VellmarSetup.exe" "$root/installer/Vellmar.nsi"
(cd "$dist" && sha256sum VellmarSetup.exe win32/Vellmar.scr win64/Vellmar.scr README.txt > SHA256SUMS)
echo "dist: $dist (version $version)"
ls -l "$dist" "$dist/win32" "$dist/win64" | grep -v '^total'
