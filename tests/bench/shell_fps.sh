#!/usr/bin/env bash
# Frame rate and peak memory of the saver's full-screen run under Wine: /s at 800x600 and at
# 1024x768 (stored mode with UseDesktopSettings off, in a virtual desktop of the same size),
# about 10 s each under WINEDEBUG=fps. Prints the median of Wine's per-second rates and the
# peak resident set (VmHWM) of the saver's process. Figures only; nothing passes or fails.
# The saver is build/win32/Vellmar.scr unless VELLMAR_SCR names another ($1, the bench build
# directory, is not needed).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds="${VELLMAR_FPS_SECONDS:-10}"
PYTHONDONTWRITEBYTECODE=1 exec python3 - "$here/tests/e2e" "$seconds" <<'PY'
import sys, time
sys.path.insert(0, sys.argv[1])
import vellmar_harness as h

seconds = float(sys.argv[2])
with h.Session(screen=(1024, 768)) as s:
    for w, hgt in ((800, 600), (1024, 768)):
        # Without the frame-rate limit.
        s.reg_settings({"UseDesktopSettings": 1, "Width": w, "Height": hgt, "BitCount": 32, "FrameLimit": 0})
        run = s.start_saver("/s", desktop=f"Vellmar{w}x{hgt}", size=(w, hgt),
                            env={"WINEDEBUG": "fps"})
        if not run.wait_window(cls="KV D3D SS", timeout=30):
            print(f"shell_fps {w}x{hgt}: no saver window")
            s.stop_runs()
            continue
        # Measure from the first frame report on (start-up and loading screen excluded).
        h.wait_until(lambda: [r for r in run.fps() if r > 0], 30, 0.2)
        time.sleep(seconds)
        peak = run.peak_memory_kb()
        rates = [r for r in run.fps() if r > 0]
        size = s.desktop_size(f"Vellmar{w}x{hgt}")
        s.stop_runs()
        if rates:
            memory = f"{peak / 1024.0:.1f} MiB" if peak else "?"
            print(f"shell_fps {w}x{hgt}: median {h.median(rates):.1f} fps over {len(rates)} s "
                  f"(min {min(rates):.1f}, max {max(rates):.1f}); display {size[0]}x{size[1]}; "
                  f"peak memory {memory}")
        else:
            print(f"shell_fps {w}x{hgt}: no fps reports")
PY
