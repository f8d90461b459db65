"""The underwater effects as a user sees them in a /s run with the shipped defaults (flat sea,
underwater distortion on, lowest detail): a minute without Direct3D errors from Wine, and the
caustic light moving over the sea bottom."""

import re
import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
W, H = 1024, 768
# The lower half of the picture: the sea bottom with its caustics (the clock is left out).
BOTTOM = (0, H // 2 + 40, int(0.6 * W), H // 2 - 80)
D3D_ERROR = re.compile(r"^err:(d3d|d3d8|d3d_shader|d3d_texture|d3d_surface|d3d_draw|wined3d)", re.M)


def setUpModule():
    h.start_module_session((W, H))


def tearDownModule():
    h.end_module_session()


class ShippedDefaultsMinuteTest(h.SaverTestCase):
    settings = {}  # an empty key: the shipped defaults

    def test_a_minute_without_direct3d_errors_and_moving_caustics(self):
        run = self.s.start_saver("/s", env={"WINEDEBUG": "fixme-all"})
        self.assertIsNotNone(run.wait_window(cls=SAVER_CLASS, timeout=30),
                             "no saver window\n" + run.output()[-2000:])
        self.assertTrue(h.wait_until(
            lambda: h.is_scene_frame(self.s.screenshot("first.png"), W, H), 20.0, 0.25),
            "the saver's frames did not reach the screen")
        start = time.monotonic()
        changes, lit = [], []
        previous = None
        while time.monotonic() - start < 55.0:
            png = self.s.screenshot("bottom.png")
            stats = h.colour_stats(png, *BOTTOM)
            mean = stats["mean"]
            lit.append(max(stats["stddev"]))
            if previous is not None:
                changes.append(max(abs(a - b) for a, b in zip(mean, previous)) +
                               abs(max(stats["stddev"]) - previous_dev))
            previous, previous_dev = mean, max(stats["stddev"])
            time.sleep(4.5)
        self.assertTrue(run.running(), "the saver ended by itself\n" + run.output()[-2000:])
        errors = D3D_ERROR.findall(run.output())
        self.assertEqual([], errors, "\n".join(l for l in run.output().splitlines()
                                               if D3D_ERROR.match(l))[:2000])
        # The bottom carries light and shade, and its picture keeps changing.
        self.assertGreater(max(lit), 8.0, f"a flat bottom region: {lit}")
        self.assertGreater(sum(1 for c in changes if c > 0.5), len(changes) // 2, f"a still bottom: {changes}")


if __name__ == "__main__":
    unittest.main()
