"""The loading picture and the clock / frame-counter overlay as a user sees them in a /s run:
the loading picture before the first frame, the clock at the bottom right in the glyph colour,
and the frame counter at the top left only when ShowFPS is on."""

import subprocess
import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
W, H = 1024, 768
# Regions in pixels of a 1024 x 768 desktop, from the overlay's layout in fractions of the
# viewport: glyphs 0.037 x 0.048 (shadows 7 % larger), the 12-hour clock from x 0.626 at
# y 0.92 (ten positions), the counter from (0.01, 0.01).
CLOCK = (int(0.626 * W), int(0.92 * H), W - int(0.626 * W), H - int(0.92 * H))
COUNTER = (int(0.01 * W), int(0.01 * H), int(4 * 0.037 * W), int(0.048 * 1.07 * H) + 1)
CENTRE = (W // 2 - 100, H // 2 - 100, 200, 200)
LOGO = (W - 256, H - 128, 256, 128)

def setUpModule():
    h.start_module_session((W, H))


def tearDownModule():
    h.end_module_session()


class OverlayTestCase(h.SaverTestCase):
    def frame_screenshot(self, name: str):
        """Starts /s and returns a screenshot of a running frame (the scene behind)."""
        run = self.s.start_saver("/s")
        self.assertIsNotNone(run.wait_window(cls=SAVER_CLASS, timeout=30),
                             "no saver window\n" + run.output()[-2000:])

        def scene_frame():
            png = self.s.screenshot(name)
            # Every test here shows the clock or the counter (the loading picture has neither).
            glyphs = max(h.green_fraction(png, *CLOCK), h.green_fraction(png, *COUNTER))
            return png if glyphs > 0.01 else None
        png = h.wait_until(scene_frame, 20.0, 0.25)
        self.assertIsNotNone(png, "no frame reached the screen")
        # Let the counter see a full second of frames, then take the picture that is judged.
        time.sleep(2.5)
        return self.s.screenshot(name)

    def assert_glyphs(self, png, rect, what):
        """Glyphs drawn in the scene's green over the underwater picture."""
        share = h.green_fraction(png, *rect)
        self.assertGreater(share, 0.03, f"{what}: no green glyphs in {rect} ({share:.4f})")

    def assert_no_glyphs(self, png, rect, what):
        share = h.green_fraction(png, *rect)
        self.assertLess(share, 0.002, f"{what}: green glyphs in {rect} ({share:.4f})")


class ClockAndCounterTest(OverlayTestCase):
    settings = {}

    def test_clock_bottom_right_and_no_counter_by_default(self):
        png = self.frame_screenshot("default.png")
        self.assert_glyphs(png, CLOCK, "clock")
        self.assert_no_glyphs(png, COUNTER, "counter area with ShowFPS off")
        self.assert_no_glyphs(png, CENTRE, "middle of the frame")


class CounterOnTest(OverlayTestCase):
    settings = {"ShowFPS": 2}

    def test_counter_top_left_with_show_fps(self):
        png = self.frame_screenshot("fps.png")
        self.assert_glyphs(png, COUNTER, "frame counter")
        self.assert_glyphs(png, CLOCK, "clock")


class ClockOffTest(OverlayTestCase):
    settings = {"ShowTime": 1, "ShowFPS": 2}

    def test_only_the_counter_with_show_time_off(self):
        png = self.frame_screenshot("noclock.png")
        self.assert_no_glyphs(png, CLOCK, "clock area with ShowTime off")
        self.assert_glyphs(png, COUNTER, "frame counter")


class LoadingPictureTest(OverlayTestCase):
    """The loading picture stays up only while the glyphs and the scene load, so the screen is
    sampled as fast as the X server allows. A run can miss the picture; it must never show it
    after a frame, and some run must show it."""

    RUNS = 5
    CAPTURES = 160

    def classify(self, xwd: str) -> str:
        centre = h.colour_stats(xwd, *CENTRE)
        if h.green_fraction(xwd, *CLOCK) > 0.01:
            return "frame"
        logo = h.colour_stats(xwd, *LOGO)
        # The desktop behind the saver is one flat colour; the loading picture is a gradient
        # with the bright logo in this corner.
        if max(logo["stddev"]) > 15.0 and max(centre["stddev"]) > 0.5:
            return "loading"
        return "other"

    def test_loading_picture_comes_before_the_first_frame(self):
        seen_loading = False
        without_frames = 0
        for attempt in range(self.RUNS):
            folder = self.s.path(f"loading{attempt}")
            folder.mkdir(exist_ok=True)
            run = self.s.start_saver("/s")
            shots = []
            for i in range(self.CAPTURES):
                out = folder / f"{i:03d}.xwd"
                with open(out, "wb") as f:
                    done = subprocess.run(["xwd", "-root", "-silent", "-display", self.s.display],
                                          stdout=f, stderr=subprocess.DEVNULL, timeout=10)
                # A window that goes away while xwd walks the tree fails that one sample.
                if done.returncode == 0:
                    shots.append(out)
            pid = run.program_pid()
            alive = pid is not None and h._proc_alive(pid)
            output = run.output()
            run.stop()
            kinds = [self.classify(str(p)) for p in shots]
            frames = [i for i, k in enumerate(kinds) if k == "frame"]
            loading = [i for i, k in enumerate(kinds) if k == "loading"]
            if not frames:
                # Seen once in many runs: the whole stretch of back-to-back captures showed
                # neither picture where a 1024 x 768 frame puts them. Say what the run printed
                # and try another; every run that shows both must show them in order.
                without_frames += 1
                print(f"note: run {attempt} showed no frame (saver "
                      f"{'still running' if alive else 'gone'}): {kinds[:20]}...\n"
                      f"{output[-3000:]}", flush=True)
                continue
            if loading:
                self.assertLess(max(loading), frames[0],
                                f"run {attempt}: the loading picture came after a frame: {kinds}")
                seen_loading = True
                break
        self.assertLess(without_frames, self.RUNS, "no run showed a frame")
        self.assertTrue(seen_loading, f"the loading picture never showed in {self.RUNS} runs")


if __name__ == "__main__":
    unittest.main()
