#!/usr/bin/env bash
# Frame rates of the underwater effects under Wine: the saver's /s run at 1024x768 and 800x600
# for detail levels 1, 2 and 3, each with the complex and the flat sea surface (SFRender 2 / 1)
# and with the underwater distortion on and off; beside them, in the same run, the shell's
# empty frame (shellframe.exe) and the bare Direct3D 8 load program (loadframe mode 7:
# triangles, particles, a render target through a grid, two full-screen passes, and mode 0,
# its empty frame) with the scene's triangle count; first the time each effect pass adds to a
# frame of its own (effects_passes.exe). Medians of Wine's per-second rates
# (WINEDEBUG=fps) over VELLMAR_FPS_SECONDS (6) seconds each; the empty frame and the load program
# are measured before and after the saver, whose rates are set against the mean of the two;
# last, the two ratios the frame-rate goals name, each from three pairs measured back to back.
# Figures only.
# The saver is build/win32/Vellmar.scr unless VELLMAR_SCR names another; the load program is
# built from VELLMAR_LOADFRAME (../shared/bench/loadframe.c beside the work trees) into $1.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="${1:-$here/build/bench}"
seconds="${VELLMAR_FPS_SECONDS:-6}"
triangles="${VELLMAR_SCENE_TRIANGLES:-30000}"
src="${VELLMAR_LOADFRAME:-}"
if [ -z "$src" ]; then
  for c in "$here/../shared/bench/loadframe.c" "$here/../../shared/bench/loadframe.c" \
           /work/shared/bench/loadframe.c; do
    [ -f "$c" ] && src="$c" && break
  done
fi
loadframe=""
if [ -n "$src" ] && [ -f "$src" ]; then
  mkdir -p "$out"
  if [ ! -f "$out/loadframe.exe" ] || [ "$src" -nt "$out/loadframe.exe" ]; then
    i686-w64-mingw32-gcc -O2 -o "$out/loadframe.exe" "$src" -lm && loadframe="$out/loadframe.exe"
  else
    loadframe="$out/loadframe.exe"
  fi
fi
scr="${VELLMAR_SCR:-$here/build/win32/Vellmar.scr}"
shellframe="$(dirname "$scr")/tests/win/scene/shellframe.exe"
passes="$(dirname "$scr")/tests/win/effects/effects_passes.exe"
# The cost of each effect pass alone, on a device of its own (a window, not full screen).
if [ -f "$passes" ]; then
  "$here/tests/harness/session.sh" "$here/cmake/wine-run.sh" "$passes" 2>/dev/null | grep '^effects_passes'
fi
PYTHONDONTWRITEBYTECODE=1 exec python3 - "$here/tests/e2e" "$seconds" "$triangles" "$loadframe" "$shellframe" <<'PY'
import sys, time
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import vellmar_harness as h

seconds, triangles = float(sys.argv[2]), int(sys.argv[3])
loadframe, shellframe = sys.argv[4], Path(sys.argv[5])


def measure(s, w, hgt, program=None, args=("/s",), settings=None):
    if settings is not None:
        s.reg_settings(settings)
    desktop = f"Bench{w}x{hgt}"
    run = s.start_saver(*args, program=program, desktop=desktop, size=(w, hgt),
                        env={"WINEDEBUG": "fps"})
    # From the first frame report on (start-up and loading excluded), less one second.
    h.wait_until(lambda: [r for r in run.fps() if r > 0], 40, 0.2)
    time.sleep(seconds + 1)
    rates = [r for r in run.fps() if r > 0][1:]
    s.stop_runs()
    return h.median(rates) if rates else None


def show(label, fps, empty, bare7=None):
    if fps is None:
        print(f"effects_fps {label}: no fps reports")
    else:
        ratio = f"  {fps / empty:.2f} of the empty frame" if empty else ""
        if bare7:
            ratio += f", {fps / bare7:.2f} of loadframe mode 7"
        print(f"effects_fps {label}: {fps:.1f} fps{ratio}", flush=True)


def mean(*values):
    known = [v for v in values if v]
    return sum(known) / len(known) if known else None


with h.Session(screen=(1024, 768)) as s:
    for w, hgt in ((1024, 768), (800, 600)):
        # Frame rates without the frame-rate limit. The machine's speed drifts over a run: the
        # empty frame and the load program are measured before and after the saver, and the
        # saver's rates are set against the mean of the two.
        mode = {"UseDesktopSettings": 1, "Width": w, "Height": hgt, "BitCount": 32, "FrameLimit": 0}

        def empty_frame():
            return measure(s, w, hgt, program=shellframe, settings=mode) if shellframe.exists() else None

        def load(mode_number):
            return measure(s, w, hgt, program=loadframe,
                           args=(str(mode_number), str(int(seconds + 4)), "0", str(triangles))) if loadframe else None

        def references(when):
            empty = empty_frame()
            show(f"{w}x{hgt} shell empty frame ({when})", empty, None)
            bare7 = None
            if loadframe:
                bare0, bare7 = load(0), load(7)
                show(f"{w}x{hgt} loadframe mode 0 ({when})", bare0, None)
                show(f"{w}x{hgt} loadframe mode 7, {triangles} triangles ({when})", bare7, bare0)
            return empty, bare7

        empty0, bare70 = references("before")
        rates = {}
        for detail in (1, 2, 3):
            for sf in (2, 1):
                for ueff in (2, 1):
                    rates[(detail, sf, ueff)] = measure(s, w, hgt, settings=dict(mode, GrLevel=detail, SFRender=sf, UEFF=ueff))
        empty1, bare71 = references("after")
        empty, bare7 = mean(empty0, empty1), mean(bare70, bare71)
        for (detail, sf, ueff), fps in rates.items():
            show(f"{w}x{hgt} detail {detail} SFRender {sf} UEFF {'on ' if ueff == 2 else 'off'}", fps, empty, bare7)
        # The two figures the frame-rate goals name, each from pairs measured back to back (the
        # machine's speed drifts by as much as two times over a run): every effect at detail 3
        # against the load program, the shipped defaults (SFRender 1, UEFF on) at detail 1
        # against the empty frame; the median of three pairs' ratios.
        goals = (("detail 3 with every effect", "loadframe mode 7", lambda: load(7),
                  dict(mode, GrLevel=3, SFRender=2, UEFF=2)),
                 ("detail 1 shipped defaults", "the empty frame", empty_frame,
                  dict(mode, GrLevel=1, SFRender=1, UEFF=2)))
        for name, against, reference, settings in goals:
            ratios, pairs = [], []
            for _ in range(3):
                ref = reference()
                fps = measure(s, w, hgt, settings=settings)
                if ref and fps:
                    ratios.append(fps / ref)
                    pairs.append(f"{fps:.1f}/{ref:.1f}")
            if ratios:
                print(f"effects_fps {w}x{hgt} goal: {name} {h.median(ratios):.2f} of {against} "
                      f"(pairs {', '.join(pairs)})", flush=True)
PY
