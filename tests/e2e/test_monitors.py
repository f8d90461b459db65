"""The saver full screen (/s) on a display of two monitors: Wine without a virtual desktop on two
X screens joined by Xinerama (Session(heads=...)). Xvfb places both screens at (0, 0), so the
two monitors overlap on one picture: the main one is 1024 x 768, the other 800 x 600 over its
top left corner (two screens of one size would be one mirrored monitor to Wine). What each
device presents is told apart by Wine's fps channel, which names the swap chain of every
present; the screenshots show that the picture moves on both monitors' areas."""

import subprocess
import time
import unittest

import vellmar_harness as h

HEADS = ((1024, 768), (800, 600))
SAVER_CLASS = "KV D3D SS"
# The other monitor's area, and a part of the main one that the other does not cover (below
# it, left of the clock, whose digits change without the scene).
OTHER_AREA = (0, 0, 800, 600)
MAIN_ONLY_AREA = (0, 600, 640, 168)
# Frames watched once every device that should present has presented.
FRAME_SECONDS = 2.5
# Wine's fps lines (one a second) of one device after which every device has presented.
SETTLED_LINES = 5


def setUpModule():
    h.start_module_session(heads=HEADS)


def tearDownModule():
    h.end_module_session()


def area_difference(a, b, area) -> float:
    """Mean absolute difference (0..255) of one area of two pictures."""
    x, y, w, h_ = area
    crops = []
    for png in (a, b):
        crop = png.with_name(f"{png.stem}-{x}-{y}.png")
        subprocess.run([h.CONVERT, str(png), "-crop", f"{w}x{h_}+{x}+{y}", "+repage", str(crop)],
                       check=True, timeout=60)
        crops.append(crop)
    done = subprocess.run([h.COMPARE, "-metric", "MAE", str(crops[0]), str(crops[1]), "null:"],
                          capture_output=True, text=True, timeout=60)
    return float(done.stderr.split("(")[1].split(")")[0]) * 255.0


def presenting(run) -> list:
    """The swap chains whose last fps line reports frames."""
    return [chain for chain, rates in run.swapchain_fps().items() if rates and rates[-1] >= 1.0]


class TwoMonitorDisplayTest(h.SaverTestCase):
    def test_wine_lists_a_monitor_and_an_adapter_for_each_screen(self):
        d = self.s.displays()
        attached = [dev["name"] for dev in d["devices"] if dev["flags"] & 1]
        self.assertEqual(len(attached), 2, d)
        monitors = sorted((m["rect"], m["primary"], m["device"]) for m in d["monitors"])
        self.assertEqual([(r, p) for r, p, _ in monitors],
                         [([0, 0, 800, 600], False), ([0, 0, 1024, 768], True)], d)
        self.assertTrue(d["direct3d"], d)
        # One adapter for each monitor, the main monitor's first.
        self.assertEqual(sorted(a["monitor"] for a in d["adapters"]), sorted(attached), d)
        self.assertEqual(d["adapters"][0]["monitor"], monitors[1][2], d)


class MonitorsRunTestCase(h.SaverTestCase):
    def start(self):
        run = self.s.start_saver("/s", desktop=h.ROOT_DESKTOP, env={"WINEDEBUG": "fps"})
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, "no saver window\n" + run.output()[-2000:])
        return run

    def assert_moving(self, run, areas):
        """Frames for FRAME_SECONDS: each area is lit and changes."""
        before = self.s.screenshot("before.png")
        time.sleep(FRAME_SECONDS)
        after = self.s.screenshot("after.png")
        for area in areas:
            self.assertTrue(h.is_lit(h.mean_rgb(after, *area)), f"area {area} is dark")
            self.assertGreater(area_difference(before, after, area), 1.0,
                               f"area {area} did not change\n" + run.output()[-1500:])
        self.assertTrue(run.running(), "the saver ended\n" + run.output()[-2000:])


class EveryMonitorTest(MonitorsRunTestCase):
    """The shipped defaults: a device on each monitor presents scene frames."""

    settings = {}

    def test_a_device_presents_scene_frames_on_each_monitor(self):
        run = self.start()
        # The devices are all made before the first frame: once one has presented for some
        # seconds, each of the others has presented too.
        def settled():
            rates = run.swapchain_fps().values()
            return len(presenting(run)) >= 2 or any(len(r) >= SETTLED_LINES for r in rates)
        h.wait_until(settled, 60, 0.5)
        self.assertGreaterEqual(len(presenting(run)), 2,
                                f"fps by swap chain: {run.swapchain_fps()}\n" + run.output()[-2000:])
        self.assertGreaterEqual(len(run.windows(cls=SAVER_CLASS)), 2)
        self.assert_moving(run, (OTHER_AREA, MAIN_ONLY_AREA))
        self.assertEqual(len(run.swapchain_fps()), 2, run.swapchain_fps())


class MainMonitorOnlyTest(MonitorsRunTestCase):
    """AllMonitors off: one device, on the main monitor, draws the scene with its clock."""

    settings = {"AllMonitors": 1}

    def test_one_device_presents_on_the_main_monitor(self):
        run = self.start()
        main_w, main_h = HEADS[0]
        self.assertTrue(h.wait_until(
            lambda: h.is_scene_frame(self.s.screenshot("first.png"), main_w, main_h), 60, 0.25),
            "no scene frame on the main monitor\n" + run.output()[-2000:])
        self.assert_moving(run, (MAIN_ONLY_AREA,))
        # Every device presents once a second at least: all that presented by now is one.
        chains = run.swapchain_fps()
        self.assertEqual(len(chains), 1, chains)


if __name__ == "__main__":
    unittest.main()
