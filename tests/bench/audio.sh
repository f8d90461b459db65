#!/usr/bin/env bash
# The music's figures: processor time of decoding and mixing the shipped tracks (native, the
# bench build), the time the player's start takes and the processor time while playing under
# Wine (the win32 build, sound into ALSA's file output), and the sizes of the tracks and the
# audio library. Figures only; nothing passes or fails.
#
# ALSA's null device takes samples as fast as they come, so under Wine the mixer runs ahead of
# real time: the processor share is given per second of music produced (from the capture's
# size), which is what a paced sound card would see per second.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="${1:-$here/build/bench}"
assets="$here/build/assets"
win32="${VELLMAR_WIN32_BUILD:-$here/build/win32}"

"$build/tests/unit/audio/audio_bench" "$assets/music455.ogg" "$assets/music456.ogg"

bench="$win32/tests/win/audio/audio_start_bench.exe"
if [ -x "$bench" ] || [ -f "$bench" ]; then
  capture=$(mktemp /tmp/vellmar-audio-bench.XXXXXX)
  run() {
    ALSA_CONFIG_PATH="$here/tests/data/alsa/asound.conf" VELLMAR_ALSA_CAPTURE="$capture" \
      "$here/tests/harness/session.sh" "$here/cmake/wine-run.sh" "$bench" "$@" 2>/dev/null | tr -d '\r'
  }
  run start
  : >"$capture"
  out=$(run play 10)
  echo "$out"
  cpu=$(echo "$out" | sed -n 's/^audio play: \([0-9.]*\) s processor.*/\1/p')
  bytes=$(stat -c %s "$capture")
  rm -f "$capture"
  if [ -n "$cpu" ] && [ "$bytes" -gt 0 ]; then
    awk -v c="$cpu" -v b="$bytes" 'BEGIN { s = b / 176400.0;
      printf "audio play: %.1f s of music produced; %.2f %% of one core per second of music\n", s, 100 * c / s }'
  fi
else
  echo "audio start: $bench not built (win32 preset)"
fi

for f in "$assets/music455.ogg" "$assets/music456.ogg" "$win32/audio/vellmaraudio.dll"; do
  [ -f "$f" ] && echo "size: $(basename "$f") $(stat -c %s "$f") bytes"
done
