#!/usr/bin/env bash
# Figures of the sea scene under Wine (llvmpipe): the load time by step and what a frame submits
# (scene_stats.exe, the product's scene archive); then, in one session, frames per second at
# 800x600 and 1024x768 of the scene, of the shell's empty frame (shellframe.exe), and of the bare
# Direct3D 8 program ../shared/bench/loadframe (mode 0, and mode 3 with the scene's mean
# triangle count), each about VELLMAR_FPS_SECONDS (12) s under WINEDEBUG=fps after its first
# report; and the peak memory of the scene and of the shell. Figures only.
# Needs the win32 build (build/win32, or VELLMAR_WIN32_BUILD).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win32="${VELLMAR_WIN32_BUILD:-$here/build/win32}"
seconds="${VELLMAR_FPS_SECONDS:-12}"
loadframe_src="${VELLMAR_LOADFRAME_SRC:-$here/../shared/bench/loadframe.c}"
[ -f "$loadframe_src" ] || loadframe_src=/work/shared/bench/loadframe.c
out="$win32/bench"
mkdir -p "$out"
if [ -f "$loadframe_src" ] && { [ ! -f "$out/loadframe.exe" ] || [ "$loadframe_src" -nt "$out/loadframe.exe" ]; }; then
  i686-w64-mingw32-gcc -O2 -o "$out/loadframe.exe" "$loadframe_src" -lm || echo "scene: loadframe did not build"
fi
PYTHONDONTWRITEBYTECODE=1 exec python3 - "$here/tests/e2e" "$win32" "$out" "$seconds" <<'PY'
import re, sys, time
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import vellmar_harness as h

win32, out, seconds = Path(sys.argv[2]), Path(sys.argv[3]), float(sys.argv[4])
stats = win32 / "tests/win/scene/scene_stats.exe"
shell = win32 / "tests/win/scene/shellframe.exe"
scene = win32 / "Vellmar.scr"
loadframe = out / "loadframe.exe"

def measure(s, program, args, w, hgt, settings=None):
    """Median of Wine's per-second frame rates and the peak memory of one full-screen run."""
    if settings is not None:
        s.reg_settings(settings)
    run = s.start_saver(*args, program=program, desktop=f"Bench{w}x{hgt}", size=(w, hgt),
                        env={"WINEDEBUG": "fps"})
    if not h.wait_until(lambda: [r for r in run.fps() if r > 0], 40, 0.2):
        s.stop_runs()
        return None, None, run.output()[-300:]
    first = len(run.fps())
    time.sleep(seconds)
    peak = run.peak_memory_kb()
    rates = [r for r in run.fps()[first:] if r > 0]
    text = run.output()
    s.stop_runs()
    return (h.median(rates) if rates else None), peak, text

def fmt(fps):
    return f"{fps:.1f}" if fps else "?"

with h.Session(screen=(1024, 768)) as s:
    triangles = {}
    for level in (3, 1):
        run = s.start_saver("120", str(level), program=stats, desktop="BenchStats", size=(1024, 768))
        run.wait_exit(300)
        for line in run.output().splitlines():
            if line.startswith("scene_stats"):
                print(line)
                m = re.search(r"mean (\d+) triangles", line)
                if m:
                    triangles[level] = int(m.group(1))
        s.stop_runs()
    load = triangles.get(1, 30000)
    defaults = {}  # the shipped defaults: detail level 1, flat sea, underwater effect on
    for w, hgt in ((800, 600), (1024, 768)):
        # Frame rates without the frame-rate limit.
        mode = {"UseDesktopSettings": 1, "Width": w, "Height": hgt, "BitCount": 32, "FrameLimit": 0}
        fs, ps, _ = measure(s, scene, ["/s"], w, hgt, dict(defaults, **mode))
        # Without the distortion (its render target, grid and full-screen pass), which is
        # what loadframe's mode 3 draws too: triangles only.
        fsn, _, _ = measure(s, scene, ["/s"], w, hgt, dict(defaults, **mode, UEFF=1))
        fs3, _, _ = measure(s, scene, ["/s"], w, hgt, dict(mode, GrLevel=3))
        fe, pe, _ = measure(s, shell, ["/s"], w, hgt, mode)
        line = (f"scene {w}x{hgt}: scene {fmt(fs)} fps at detail 1 ({fmt(fsn)} without the distortion), "
                f"{fmt(fs3)} at detail 3; shell's empty frame {fmt(fe)} fps")
        if loadframe.exists():
            f0, _, _ = measure(s, loadframe, ["0", str(int(seconds) + 6)], w, hgt)
            f3, _, _ = measure(s, loadframe, ["3", str(int(seconds) + 6), "0", str(load)], w, hgt)
            line += f"; loadframe empty {fmt(f0)} fps, mode 3 with {load} triangles {fmt(f3)} fps"
        mem = lambda kb: f"{kb / 1024.0:.1f} MiB" if kb else "?"
        line += f"; peak memory scene {mem(ps)}, shell {mem(pe)}"
        print(line, flush=True)
PY
