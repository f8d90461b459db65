#!/usr/bin/env python3
"""Makes the README's pictures from the built saver under Wine: the configuration dialog (/c)
cropped to its window, and the scene (/s) after it has run for a while, scaled to 800 pixels
wide. Run by `make screenshots` (inside the test harness's session); writes docs/images/.

With --along (`make strips`): pictures along the shots instead, for a person to look at: the
scene drawn with the product's archive at 1024x768 and 1920x1080 at detail 3, one moment every
VELLMAR_ALONG_STEP (4) seconds of scene time for VELLMAR_ALONG_MOMENTS (90) moments (a full
list of shots and more), the same shots in the same order at both sizes; each moment as a PNG
in build/strips/WxH/ and all of them on one contact sheet, build/strips/along-WxH.png."""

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


def along() -> int:
    exe = h.saver_path().parent / "tests" / "win" / "scene" / "scene_detail.exe"
    if not exe.exists():
        print(f"screenshots: {exe} is not built", file=sys.stderr)
        return 1
    import os
    step = os.environ.get("VELLMAR_ALONG_STEP", "4")
    moments = os.environ.get("VELLMAR_ALONG_MOMENTS", "90")
    root = REPO / "build" / "strips"
    for w, hgt in ((1024, 768), (1920, 1080)):
        out = root / f"{w}x{hgt}"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        env = dict(os.environ, VELLMAR_DETAIL_DUMP=h.windows_path(out), WINEDEBUG="-all")
        cmd = [str(REPO / "cmake" / "wine-run.sh"), str(exe), str(w), str(hgt), "3", moments, step]
        # Now and then the first program of a fresh display gets no device: one more try.
        if subprocess.run(cmd, env=env, timeout=3600).returncode != 0:
            for ppm in out.glob("*.ppm"):
                ppm.unlink()
            subprocess.run(cmd, env=env, check=True, timeout=3600)
        # Each picture, and a small copy of it for the contact sheet (the sheet is made from the
        # small ones: all of them at full size do not fit ImageMagick's pixel cache).
        thumbs = out / "small"
        thumbs.mkdir()
        pictures = []
        for ppm in sorted(out.glob("*-on.ppm")):
            png = ppm.with_name(ppm.name.replace("-on.ppm", ".png").replace("detail-", "along-"))
            convert(str(ppm), str(png))
            convert(str(png), "-resize", "256x", str(thumbs / png.name))
            pictures.append(str(thumbs / png.name))
        for ppm in out.glob("*.ppm"):
            ppm.unlink()
        sheet = root / f"along-{w}x{hgt}.png"
        subprocess.run(["/usr/bin/montage", *pictures, "-tile", "10x", "-geometry", "+2+2",
                        str(sheet)], check=True, timeout=600)
        shutil.rmtree(thumbs)
        print(f"screenshots: {len(pictures)} pictures in {out}, contact sheet {sheet}")
    return 0


def main() -> int:
    if "--along" in sys.argv[1:]:
        return along()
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
