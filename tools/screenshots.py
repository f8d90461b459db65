#!/usr/bin/env python3
"""Makes the README's pictures from the built saver under Wine: the configuration dialog (/c)
cropped to its window, and the scene (/s) after it has run for a while, scaled to 800 pixels
wide. Run by `make screenshots` (inside the test harness's session); writes docs/images/."""

import shutil
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import vellmar_harness as h  # noqa: E402

OUT = REPO / "docs" / "images"
TITLE = "Vellmar 3D Screensaver Configuration"
SCENE_SECONDS = 12.0


def convert(*args: str) -> None:
    subprocess.run(["/usr/bin/convert", *args], check=True, timeout=60)


def main() -> int:
    OUT.mkdir(parents=True, exist_ok=True)
    with h.Session(screen=(1024, 768)) as s:
        s.reg_settings({})  # the saver as installed: the shipped defaults
        run = s.start_saver("/c")
        dialog = run.wait_window(cls="#32770", title=TITLE, timeout=30)
        if not dialog:
            print("screenshots: the configuration dialog did not open", file=sys.stderr)
            return 1
        time.sleep(1.0)
        x0, y0, x1, y1 = dialog["rect"]
        shot = s.screenshot("dialog-full.png")
        convert(str(shot), "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage",
                str(OUT / "dialog.png"))
        s.spy("Vellmar", "click", str(dialog["hwnd"]), "2")
        run.wait_exit(10)
        s.stop_runs()

        run = s.start_saver("/s")
        if not run.wait_window(cls="KV D3D SS", timeout=30):
            print("screenshots: the saver did not start", file=sys.stderr)
            return 1
        time.sleep(SCENE_SECONDS)
        shot = s.screenshot("scene-full.png")
        convert(str(shot), "-resize", "800x", str(OUT / "scene.png"))
        s.stop_runs()
        s.reg_delete()
    for name in ("dialog.png", "scene.png"):
        print(f"screenshots: {OUT / name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
