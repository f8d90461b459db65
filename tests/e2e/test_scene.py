"""The sea scene and its underwater effects as a user sees them with the shipped defaults (flat
sea, underwater distortion on, lowest detail): after the loading picture the scene flies on,
fogged into the water's colours, from one shot to the next, with the caustic light moving over the
sea bottom, for a minute without errors from Wine's Direct3D; and a run writes no scene
settings of its own. Every check watches the same /s run, started once for the class."""

import re
import subprocess
import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
W, H = 1024, 768
# The water's colours, from straight down to straight up (scene/WaterGradient.cpp): what the
# scene shows behind everything and fogs everything into.
WATER_RAMP = ((3, 22, 56), (5, 46, 96), (8, 78, 140), (12, 108, 172), (15, 128, 192),
              (24, 150, 210), (44, 172, 226))
SAMPLE_SECONDS = 60.0
# The saver names each shot it starts on the debug output, which Wine's debugstr channel shows.
SHOT_LINE = re.compile(r"debugstr:.*(first shot|shot change): (track|follow) (\d+)")
# The longest shot of the shipped scene lasts some 74 s; with a margin, the bound for the first
# shot to end when it has not within the sampling.
LONGEST_SHOT_SECONDS = 85.0
# The lower half of the picture: the sea bottom with its caustics (the clock is left out), and
# the time between two looks at it.
BOTTOM = (0, H // 2 + 40, int(0.6 * W), H // 2 - 80)
BOTTOM_EVERY_SECONDS = 4.5
D3D_ERROR = re.compile(r"^err:(d3d|d3d8|d3d_shader|d3d_texture|d3d_surface|d3d_draw|wined3d)", re.M)


def setUpModule():
    h.start_module_session((W, H))


def tearDownModule():
    h.end_module_session()


def off_the_water(rgb) -> float:
    """How far (largest channel difference) a colour lies from the nearest colour of the water's
    ramp, between its stops included."""
    best = 255.0
    for a, b in zip(WATER_RAMP, WATER_RAMP[1:]):
        for k in range(21):
            t = k / 20
            best = min(best, max(abs(c - (x + (y - x) * t)) for c, x, y in zip(rgb, a, b)))
    return best


def difference(a, b) -> float:
    """Mean absolute difference (0..255) of two pictures."""
    done = subprocess.run(["/usr/bin/compare", "-metric", "MAE", str(a), str(b), "null:"],
                          capture_output=True, text=True, timeout=60)
    return float(done.stderr.split("(")[1].split(")")[0]) * 255.0


class ShippedDefaultsRunTest(h.SaverTestCase):
    """One /s run with no stored values at all (the shipped defaults), watched for a minute:
    a screenshot about every second, the bottom's colour statistics every 4.5 s of them, and
    then the first shot change. The checks look at what the run showed and printed."""

    settings = {}

    @classmethod
    def setUpClass(cls):
        s = h.SaverTestCase.session
        s.reg_settings(cls.settings)
        run = s.start_saver("/s", env={"WINEDEBUG": "fixme-all,+debugstr"})
        cls.window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        cls.first = cls.window is not None and bool(h.wait_until(
            lambda: h.is_scene_frame(s.screenshot("first.png"), W, H), 30, 0.25))
        cls.shots, cls.small, cls.lit, cls.changes = [], [], [], []
        cls.running_after_sampling = cls.running_after_change = False
        cls.shot_lines = []
        if cls.first:
            # The first shot began at the latest with the first scene frame.
            first_seen = time.monotonic()
            start = time.monotonic()
            bottom_at = None
            previous = previous_dev = None
            while time.monotonic() - start < SAMPLE_SECONDS:
                png = s.screenshot(f"scene{len(cls.shots):02d}.png")
                cls.shots.append(png)
                now = time.monotonic()
                if bottom_at is None or now - bottom_at >= BOTTOM_EVERY_SECONDS:
                    bottom_at = now
                    stats = h.colour_stats(png, *BOTTOM)
                    mean, dev = stats["mean"], max(stats["stddev"])
                    cls.lit.append(dev)
                    if previous is not None:
                        cls.changes.append(max(abs(a - b) for a, b in zip(mean, previous)) +
                                           abs(dev - previous_dev))
                    previous, previous_dev = mean, dev
                thumb = s.path(f"thumb{len(cls.small):02d}.png")
                subprocess.run(["/usr/bin/convert", str(png), "-resize", "128x96!", str(thumb)],
                               check=True, timeout=60)
                cls.small.append(thumb)
                time.sleep(1.0)
            cls.running_after_sampling = run.running()

            # The first shot ends and the next one starts: without a fixed guess of when, the
            # end of the sampling or else the longest shot's time after the first shot began.
            def shot_lines():
                return [m.group(1, 2, 3) for m in map(SHOT_LINE.search, run.output().splitlines())
                        if m]
            h.wait_until(lambda: [l for l in shot_lines() if l[0] == "shot change"],
                         max(0.0, first_seen + LONGEST_SHOT_SECONDS - time.monotonic()), 0.5)
            cls.shot_lines = shot_lines()
            cls.running_after_change = run.running()
        cls.output = run.output()
        run.stop()

    def setUp(self):
        # The settings were stored before the class's run; storing them again would also undo
        # what the run wrote, which one of the checks looks for.
        self.s = h.SaverTestCase.session
        self.assertIsNotNone(self.window, "no saver window\n" + self.output[-2000:])
        self.assertTrue(self.first, "no scene frame after the loading picture\n"
                        + self.output[-2000:])

    def test_scene_flies_under_the_fog_and_writes_no_settings(self):
        first_shots = [l for l in self.shot_lines if l[0] == "first shot"]
        self.assertEqual(len(first_shots), 1, "no first shot named\n" + self.output[-2000:])
        changes = [l for l in self.shot_lines if l[0] == "shot change"]
        self.assertTrue(changes, f"no shot change after {first_shots[0][1:]}\n" + self.output[-2000:])
        self.assertTrue(self.running_after_change, "the saver ended during the flight")
        shots = self.shots
        self.assertGreaterEqual(len(shots), 8)
        # Every sample is the scene: a lit picture with the clock.
        for png in shots:
            self.assertTrue(h.is_scene_frame(png, W, H), f"{png.name} is not a scene frame")
        # The camera flies: the picture keeps changing.
        moved = [difference(a, b) for a, b in zip(self.small, self.small[1:])]
        still = [d for d in moved if d < 2.0]
        self.assertLessEqual(len(still), len(moved) // 5, f"differences between samples: {moved}")

        # More than open water: some half of some sample holds the bottom, the models or the
        # surface, in colours off the water's.
        def drawn(png):
            halves = (h.mean_rgb(png, 0, 0, W, H // 2), h.mean_rgb(png, 0, H // 2, W, H // 2))
            return any(off_the_water(rgb) > 30 for rgb in halves)
        self.assertTrue(any(drawn(p) for p in shots), "only the water's colours on the screen")

        # Under water: most samples are blue above red as a whole (open water and the fogged
        # distance); only shots in the wreck's hold or close over the sand may be warmer.
        def watery(png):
            r, g, b = h.mean_rgb(png, 0, 0, W, H)
            return b > r + 20
        self.assertGreater(sum(map(watery, shots)), len(shots) // 2, "the scene is not under water")
        # No complaint of Wine's Direct3D about what the scene asked of it.
        errors = [l for l in self.output.splitlines() if re.search(r"err:d3d", l)]
        self.assertEqual(errors, [], "\n".join(errors[:20]))
        # Reading the settings creates the key but writes none of the scene's values (the run
        # has ended before this test).
        for name in ("UEFF", "GrLevel", "SFRender"):
            self.assertIsNone(self.s.reg_query(name), f"{name} was written by a saver run")

    def test_a_minute_without_direct3d_errors_and_moving_caustics(self):
        self.assertTrue(self.running_after_sampling,
                        "the saver ended by itself\n" + self.output[-2000:])
        errors = D3D_ERROR.findall(self.output)
        self.assertEqual([], errors, "\n".join(l for l in self.output.splitlines()
                                               if D3D_ERROR.match(l))[:2000])
        # The bottom carries light and shade, and its picture keeps changing.
        self.assertGreater(max(self.lit), 8.0, f"a flat bottom region: {self.lit}")
        self.assertGreater(sum(1 for c in self.changes if c > 0.5), len(self.changes) // 2,
                           f"a still bottom: {self.changes}")


if __name__ == "__main__":
    unittest.main()
