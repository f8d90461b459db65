#!/usr/bin/env bash
# Figures of the sea scene by screen size under Wine (llvmpipe), each figure only:
# - the share of fine detail the underwater distortion keeps (scene_detail.exe: the same views
#   with and without it, standard deviation of a Laplacian) at 800x600, 1024x768, 1920x1080 and
#   2560x1440, at the shipped detail level 1;
# - frames per second (median of Wine's per-second reports, WINEDEBUG=fps, over
#   VELLMAR_FPS_SECONDS (8) s after the first) and peak resident memory (VmHWM) of Vellmar.scr /s
#   in a desktop of each size, with the shipped defaults and with every effect at detail 3,
#   beside the shell's empty frame (shellframe.exe) and the bare Direct3D 8 program
#   ../shared/bench/loadframe (mode 0, its empty frame, and mode 7: triangles, particles, a
#   render target through a grid and two full-screen passes) in the same session;
# - on two monitors (two X screens joined by Xinerama) each device's frame rate and the run's
#   memory, with every monitor and with the main one only;
# - the time from a lost device to its next frame: a /t window loses its activation to another
#   program for VELLMAR_LOSS_SECONDS (2) s and gets it back; the time from the other program's
#   end to the first scene frame on the screen, polled by screenshots.
# The saver is build/win32/Vellmar.scr unless VELLMAR_SCR names another; the loadframe program
# is built into $1 (build/bench).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="${1:-$here/build/bench}"
seconds="${VELLMAR_FPS_SECONDS:-8}"
loss="${VELLMAR_LOSS_SECONDS:-2}"
triangles="${VELLMAR_SCENE_TRIANGLES:-30000}"
scr="${VELLMAR_SCR:-$here/build/win32/Vellmar.scr}"
win32="$(dirname "$scr")"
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
detail="$win32/tests/win/scene/scene_detail.exe"
if [ -f "$detail" ]; then
  for size in "800 600" "1024 768" "1920 1080" "2560 1440"; do
    # shellcheck disable=SC2086
    "$here/tests/harness/session.sh" "$here/cmake/wine-run.sh" "$detail" $size 1 2>/dev/null | grep '^scene_detail'
  done
fi
PYTHONDONTWRITEBYTECODE=1 VELLMAR_SCR="$scr" exec python3 - "$here/tests/e2e" "$seconds" "$triangles" \
  "$loadframe" "$win32/tests/win/scene/shellframe.exe" "$loss" <<'PY'
import sys, time
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import vellmar_harness as h

seconds, triangles = float(sys.argv[2]), int(sys.argv[3])
loadframe, shellframe, loss = sys.argv[4], Path(sys.argv[5]), float(sys.argv[6])
SIZES = ((800, 600), (1024, 768), (1920, 1080), (2560, 1440))
SAVER_CLASS = "KV D3D SS"


def measure(s, w, hgt, program=None, args=("/s",), settings=None):
    """Median fps after the first report and the peak memory of one run in a desktop of w x hgt."""
    if settings is not None:
        # Frame rates without the frame-rate limit.
        s.reg_settings(dict(settings, FrameLimit=0))
    run = s.start_saver(*args, program=program, desktop=f"Bench{w}x{hgt}", size=(w, hgt),
                        env={"WINEDEBUG": "fps"})
    h.wait_until(lambda: [r for r in run.fps() if r > 0], 60, 0.2)
    first = len(run.fps())
    time.sleep(seconds + 1)
    peak = run.peak_memory_kb()
    rates = [r for r in run.fps()[first:] if r > 0]
    s.stop_runs()
    return (h.median(rates) if rates else None), peak


def fmt(fps, peak=None):
    text = f"{fps:.1f} fps" if fps else "no fps reports"
    return text + (f", {peak / 1024.0:.0f} MiB" if peak else "")


with h.Session(screen=(2560, 1440)) as s:
    for w, hgt in SIZES:
        # The shipped defaults (detail 1, the simple sea, the distortion on, the desktop's mode),
        # then every effect at detail 3.
        shipped = measure(s, w, hgt, settings={})
        every = measure(s, w, hgt, settings={"GrLevel": 3, "SFRender": 2, "UEFF": 2})
        line = f"screens {w}x{hgt}: shipped defaults {fmt(*shipped)}; every effect at detail 3 {fmt(*every)}"
        if shellframe.exists():
            line += f"; shell's empty frame {fmt(measure(s, w, hgt, program=shellframe, settings={})[0])}"
        if loadframe:
            run_s = str(int(seconds + 6))
            l0 = measure(s, w, hgt, program=loadframe, args=("0", run_s))[0]
            l7 = measure(s, w, hgt, program=loadframe, args=("7", run_s, "0", str(triangles)))[0]
            line += f"; loadframe empty {fmt(l0)}, mode 7 with {triangles} triangles {fmt(l7)}"
        print(line, flush=True)

# Two monitors: Wine on two X screens joined by Xinerama (1024x768, and 800x600 over its top
# left corner: two screens of one size are one mirrored monitor to Wine), with every monitor
# (a device each) and with the main monitor only, the shipped defaults and every effect at
# detail 3, Wine's command-stream thread off. Each device's median rate from Wine's per-swap-chain
# reports, and the run's memory.
with h.Session(heads=((1024, 768), (800, 600))) as s:
    for label, extra in (("shipped defaults", {}), ("every effect at detail 3", {"GrLevel": 3, "SFRender": 2, "UEFF": 2})):
        parts = []
        for monitors in (1, 2):
            s.reg_settings(dict(extra, FrameLimit=0, AllMonitors=2 if monitors == 2 else 1))
            # Wine's command-stream thread off: with it, two devices of one process now and
            # then stop presenting for good inside Wine's Direct3D (its main thread spinning,
            # both stream threads asleep); the figures are of the saver, not of that.
            run = s.start_saver("/s", desktop=h.ROOT_DESKTOP,
                                env={"WINEDEBUG": "fps", "WINE_D3D_CONFIG": "csmt=0"})
            h.wait_until(lambda: sum(1 for r in run.swapchain_fps().values() if any(x > 0 for x in r)) >= monitors, 60, 0.2)
            first = {k: len(v) for k, v in run.swapchain_fps().items()}
            time.sleep(seconds + 1)
            peak = run.peak_memory_kb()
            chains = run.swapchain_fps()
            s.stop_runs()
            rates = []
            for k, v in chains.items():
                later = [r for r in v[first.get(k, 0):] if r > 0]
                if later:
                    rates.append(h.median(later))
            text = " + ".join(f"{r:.1f}" for r in sorted(rates, reverse=True)) or "no fps reports"
            parts.append(f"{monitors} monitor{'s' if monitors > 1 else ''}: {text} fps"
                         + (f", {peak / 1024.0:.0f} MiB" if peak else ""))
        print(f"screens two heads (1024x768 + 800x600), {label}: " + "; ".join(parts), flush=True)

# A lost device: the /t window's activation goes to another program and comes back when that
# program's window closes.
with h.Session(screen=(1024, 768)) as s:
    s.reg_settings({})
    times = []
    for attempt in range(3):
        run = s.start_saver("/t")
        shown = lambda: h.is_scene_frame(s.screenshot("loss.png"), *s.desktop_size())
        if run.wait_window(cls=SAVER_CLASS, timeout=30) is None or not h.wait_until(shown, 40, 0.2):
            print(f"screens device loss: run {attempt + 1} showed no frames before the loss")
            s.stop_runs()
            continue
        intruder = s.intrude(seconds=loss)
        intruder.wait_exit(loss + 30)
        start = time.monotonic()
        back = h.wait_until(shown, 20, 0.0)
        took = time.monotonic() - start
        times.append(took if back else None)
        s.stop_runs()
    found = [t for t in times if t is not None]
    print(f"screens device loss: {len(found)} of {len(times)} runs drew scene frames again, "
          f"{', '.join(f'{t * 1000:.0f}' for t in found) or '-'} ms from the other program's end "
          f"to the first frame on the screen (activation away {loss:.0f} s; one screenshot costs "
          f"about 30 ms)", flush=True)
PY
