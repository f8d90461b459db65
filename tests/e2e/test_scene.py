"""The sea scene as a user sees it with the shipped defaults: after the loading picture the scene
flies on, drawn under the fog colour, from one shot to the next, without errors from Wine's
Direct3D, and a run writes no scene settings of its own."""

import re
import subprocess
import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
W, H = 1024, 768
FOG = (15, 136, 200)
SAMPLE_SECONDS = 60.0
# The saver names each shot it starts on the debug output, which Wine's debugstr channel shows.
SHOT_LINE = re.compile(r"debugstr:.*(first shot|shot change): (track|follow) (\d+)")
# The longest shot of the shipped scene lasts some 74 s; with a margin, the bound for the first
# shot to end when it has not within the sampling.
LONGEST_SHOT_SECONDS = 85.0


def setUpModule():
    h.start_module_session((W, H))


def tearDownModule():
    h.end_module_session()


def difference(a, b) -> float:
    """Mean absolute difference (0..255) of two pictures."""
    done = subprocess.run(["/usr/bin/compare", "-metric", "MAE", str(a), str(b), "null:"],
                          capture_output=True, text=True, timeout=60)
    return float(done.stderr.split("(")[1].split(")")[0]) * 255.0


class SceneFlightTest(h.SaverTestCase):
    settings = {}  # no stored values at all: the shipped defaults

    def test_scene_flies_under_the_fog_and_writes_no_settings(self):
        run = self.s.start_saver("/s", env={"WINEDEBUG": "fixme-all,+debugstr"})
        self.assertIsNotNone(run.wait_window(cls=SAVER_CLASS, timeout=30),
                             "no saver window\n" + run.output()[-2000:])
        first = h.wait_until(lambda: h.is_scene_frame(self.s.screenshot("first.png"), W, H), 30, 0.25)
        self.assertTrue(first, "no scene frame after the loading picture")
        # The first shot began at the latest with the first scene frame.
        first_seen = time.monotonic()
        shots, small = [], []
        start = time.monotonic()
        while time.monotonic() - start < SAMPLE_SECONDS:
            png = self.s.screenshot(f"scene{len(shots):02d}.png")
            shots.append(png)
            thumb = self.s.path(f"thumb{len(small):02d}.png")
            subprocess.run(["/usr/bin/convert", str(png), "-resize", "128x96!", str(thumb)],
                           check=True, timeout=60)
            small.append(thumb)
            time.sleep(1.0)
        # The first shot ends and the next one starts: without a fixed guess of when, the end of
        # the sampling or else the longest shot's time after the first shot began.
        def shot_lines():
            return [m.group(1, 2, 3) for m in map(SHOT_LINE.search, run.output().splitlines()) if m]
        first_shots = [l for l in shot_lines() if l[0] == "first shot"]
        self.assertEqual(len(first_shots), 1, "no first shot named\n" + run.output()[-2000:])
        changes = h.wait_until(lambda: [l for l in shot_lines() if l[0] == "shot change"],
                               max(0.0, first_seen + LONGEST_SHOT_SECONDS - time.monotonic()), 0.5)
        self.assertTrue(changes, f"no shot change after {first_shots[0][1:]}\n" + run.output()[-2000:])
        self.assertTrue(run.running(), "the saver ended during the flight")
        self.assertGreaterEqual(len(shots), 8)
        # Every sample is the scene: a lit picture with the clock.
        for png in shots:
            self.assertTrue(h.is_scene_frame(png, W, H), f"{png.name} is not a scene frame")
        # The camera flies: the picture keeps changing.
        moved = [difference(a, b) for a, b in zip(small, small[1:])]
        still = [d for d in moved if d < 2.0]
        self.assertLessEqual(len(still), len(moved) // 5, f"differences between samples: {moved}")
        # More than the fog: some half of some sample holds the bottom, the models or the surface.
        def drawn(png):
            halves = (h.mean_rgb(png, 0, 0, W, H // 2), h.mean_rgb(png, 0, H // 2, W, H // 2))
            return any(max(abs(c - f) for c, f in zip(rgb, FOG)) > 30 for rgb in halves)
        self.assertTrue(any(drawn(p) for p in shots), "only the fog colour on the screen")
        # Under water: most samples are blue above red as a whole (open water and the fogged
        # distance); only shots in the wreck's hold or close over the sand may be warmer.
        def watery(png):
            r, g, b = h.mean_rgb(png, 0, 0, W, H)
            return b > r + 20
        self.assertGreater(sum(map(watery, shots)), len(shots) // 2, "the scene is not under water")
        # No complaint of Wine's Direct3D about what the scene asked of it.
        errors = [l for l in run.output().splitlines() if re.search(r"err:d3d", l)]
        run.stop()
        self.assertEqual(errors, [], "\n".join(errors[:20]))
        # Reading the settings creates the key but writes none of the scene's values.
        for name in ("UEFF", "GrLevel", "SFRender"):
            self.assertIsNone(self.s.reg_query(name), f"{name} was written by a saver run")


if __name__ == "__main__":
    unittest.main()
