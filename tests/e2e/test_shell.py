"""The saver shell driven as the screen-saver host and a user drive it: run modes from the
command line, windows, frames on the screen, input that ends the saver, the preview inside a
host window, and the error box without Direct3D."""

import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
DESKTOP = (1024, 768)
NO_D3D_TEXT = ("Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
               "DirectX is correctly installed on your\nsystem.")

def setUpModule():
    h.start_module_session(DESKTOP)


def tearDownModule():
    h.end_module_session()


class SaverTestCase(h.SaverTestCase):
    def start_fullscreen(self, *extra, env=None) -> tuple:
        """Starts /s and waits until its window exists and scene frames are on the screen."""
        run = self.s.start_saver("/s", *extra, env=env)
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, "no saver window appeared\n" + run.output()[-2000:])
        self.assertTrue(self.wait_scene(), "the saver's frames did not reach the screen; last "
                        f"look: {self.last_look}; running: {run.running()}\n"
                        + run.output()[-2000:])
        return run, window

    def wait_scene(self, timeout=20.0, size=DESKTOP) -> bool:
        """Polls the screen for a scene frame. With size None the frame is looked for at the
        desktop's size of the moment, which a full-screen device's mode change can alter while
        it waits. The last look is kept in self.last_look for the failure message."""
        def scene():
            now = size or self.s.desktop_size()
            png = self.s.screenshot("wait.png")
            found = h.is_scene_frame(png, *now)
            if not found:
                self.last_look = (f"desktop {now}, mean colour "
                                  f"{tuple(round(c) for c in h.mean_rgb(png, 0, 0, *now))}, green "
                                  f"in the clock's place {h.green_fraction(png, *h.clock_rect(*now)):.4f}")
            return found
        self.last_look = "no look"
        return bool(h.wait_until(scene, timeout, 0.25))

    def assert_ends_within(self, run, seconds, what):
        start = time.monotonic()
        ended = run.wait_exit(seconds + 1.0)
        took = time.monotonic() - start
        self.assertTrue(ended, f"{what}: the saver still runs after {seconds + 1.0} s")
        self.assertLessEqual(took, seconds, f"{what}: the saver took {took:.2f} s to end")

    def assert_keeps_running(self, run, seconds, what):
        time.sleep(seconds)
        self.assertTrue(run.running(), f"{what}: the saver ended")


class FullScreenTest(SaverTestCase):
    # Stored mode different from the desktop's, to show that the device takes the desktop mode.
    settings = {"UseDesktopSettings": 2, "Width": 640, "Height": 480}

    def test_covers_the_desktop_topmost_and_presents_frames(self):
        run, window = self.start_fullscreen(env={"WINEDEBUG": "fps"})
        self.assertEqual(window["rect"], [0, 0, DESKTOP[0], DESKTOP[1]])
        self.assertTrue(window["style"] & h.WS_POPUP, hex(window["style"]))
        self.assertNotEqual(window["style"] & h.WS_CAPTION, h.WS_CAPTION, "no caption")
        self.assertTrue(window["exstyle"] & h.WS_EX_TOPMOST, hex(window["exstyle"]))
        self.assertEqual(len(run.windows(cls=SAVER_CLASS)), 1)
        # The device runs at the desktop mode: the desktop keeps its size and the frame covers
        # it (every quarter drawn, the clock in the corner of the desktop-sized viewport).
        png = self.s.screenshot("fullscreen.png")
        self.assertEqual(h.image_size(png), DESKTOP)
        half_w, half_h = DESKTOP[0] // 2, DESKTOP[1] // 2
        for x, y in ((0, 0), (half_w, 0), (0, half_h), (half_w, half_h)):
            rgb = h.mean_rgb(png, x, y, half_w, half_h)
            self.assertGreater(sum(rgb), 45, f"quarter at {x},{y}: {rgb}")
        self.assertTrue(h.is_scene_frame(png, *DESKTOP))
        # Frames keep coming: Wine's fps channel reports presents once a second.
        def rates():
            found = [r for r in run.fps() if r > 0]
            return found if len(found) >= 3 else None
        self.assertTrue(h.wait_until(rates, 10, 0.25), "no steady presents\n" + run.output()[-1500:])
        self.assertEqual(self.s.desktop_size(), DESKTOP)
        self.assertTrue(run.running())

    def test_key_and_mouse_buttons_end_it_within_two_seconds(self):
        inputs = [
            ("key space", lambda: self.s.key("space")),
            ("key Escape", lambda: self.s.key("Escape")),
            ("left click", lambda: self.s.click(500, 400, 1)),
            ("right click", lambda: self.s.click(500, 400, 3)),
            ("middle click", lambda: self.s.click(500, 400, 2)),
        ]
        for name, act in inputs:
            with self.subTest(input=name):
                run, _ = self.start_fullscreen()
                act()
                self.assert_ends_within(run, 2.0, name)
                self.s.stop_runs()

    def test_losing_activation_ends_it(self):
        run, _ = self.start_fullscreen()
        intruder = self.s.intrude(seconds=5)
        self.assert_ends_within(run, 4.0, "another program activated")
        self.assertTrue(any(e.get("ok") for e in intruder.events()), intruder.output())

    def test_a_second_copy_ends_at_once_without_a_window(self):
        first, window = self.start_fullscreen()
        second = self.s.start_saver("/s")
        self.assertIsNotNone(second.wait_started(20), "the second copy never started")
        self.assert_ends_within(second, 5.0, "second copy")
        saver_windows = first.windows(cls=SAVER_CLASS, visible_only=False)
        self.assertEqual([w["hwnd"] for w in saver_windows], [window["hwnd"]])
        self.assertTrue(first.running(), "the first copy ended too")


class DarkDisplayTest(SaverTestCase):
    """The system reports the display off and then on again, as its power notifications do
    (powernotify hands the saver window the setting in its own process): no frame is
    presented in between, the saver keeps running, and frames come again after."""

    def notify(self, *args):
        out = self.s.wine(str(self.s.host("powernotify")), "--desktop", "Vellmar", SAVER_CLASS, *args,
                          timeout=30)
        self.assertIn('"ok": true', out.stdout, out.stdout + out.stderr[-400:])

    def test_nothing_is_presented_while_the_display_is_off(self):
        run, _ = self.start_fullscreen(env={"WINEDEBUG": "fps"})
        self.assertTrue(h.wait_until(lambda: len([r for r in run.fps() if r > 0]) >= 2, 15, 0.25),
                        "no steady presents\n" + run.output()[-1500:])
        self.notify("display", "0")
        time.sleep(1.5)  # the report of the second that was still drawing
        dark = len(run.fps())
        time.sleep(3.0)
        self.assertEqual(len(run.fps()), dark, "frames presented with the display off")
        self.assertTrue(run.running(), "the saver ended with the display off")
        self.notify("display", "1")
        self.assertTrue(h.wait_until(lambda: len(run.fps()) >= dark + 2, 10, 0.25),
                        "no frames after the display came back\n" + run.output()[-1500:])


class MouseMoveTest(SaverTestCase):
    """The close comes with the 31st WM_MOUSEMOVE when ExitOnMouseMove is on, never when off.
    Moves are counted as Wine dispatches them to the saver window (its message trace), so a
    move that the window system adds itself (a window appearing under a resting pointer gets
    one) is counted as the saver counts it."""

    def move_until(self, run, hwnd, target, limit=80):
        """Relative moves, each its own message, until target moves were dispatched."""
        dx = 4
        for _ in range(limit):
            count = run.dispatched(hwnd, "WM_MOUSEMOVE")
            if count >= target or not run.running():
                return count
            self.s.move_relative(dx, 0, pause=0.0)
            dx = -dx
            h.wait_until(lambda: run.dispatched(hwnd, "WM_MOUSEMOVE") > count
                         or not run.running(), 1.0, 0.02)
        return run.dispatched(hwnd, "WM_MOUSEMOVE")

    def test_thirty_moves_keep_it_and_the_thirty_first_ends_it(self):
        self.s.reg_settings({"ExitOnMouseMove": 2})
        run, window = self.start_fullscreen(env={"WINEDEBUG": "+message"})
        self.s.focus()
        self.assertEqual(self.move_until(run, window["hwnd"], 30), 30)
        self.assert_keeps_running(run, 1.0, "after 30 mouse moves")
        self.assertEqual(self.move_until(run, window["hwnd"], 31), 31)
        self.assert_ends_within(run, 2.0, "the 31st mouse move")

    def test_with_exit_on_mouse_move_off_no_movement_ends_it(self):
        self.s.reg_settings({"ExitOnMouseMove": 1})
        run, window = self.start_fullscreen(env={"WINEDEBUG": "+message"})
        self.s.focus()
        self.assertGreaterEqual(self.move_until(run, window["hwnd"], 45), 45)
        self.assert_keeps_running(run, 1.0, "ExitOnMouseMove off, 45 moves")


class TestModeTest(SaverTestCase):

    def start_test_run(self) -> tuple:
        """Starts /t with a watcher on its window; returns the run, the window, the states it
        went through, whether the desktop took the device's mode and whether its frames reached
        the screen. The watcher stays in self.watcher for a minute."""
        watcher = self.watcher = self.s.watch(SAVER_CLASS, seconds=60)
        run = self.s.start_saver("/t")
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, run.output()[-2000:])
        states = h.wait_until(lambda: [e for e in watcher.events() if e.get("event") == "state"],
                              10)
        self.assertTrue(states, watcher.output())
        # The device is full-screen even here: the 600 x 400 back buffer is no display mode of
        # the desktop, so the safe-mode device at 640 x 480 is what runs.
        switched = h.wait_until(lambda: self.s.desktop_size() == (640, 480), 10)
        size = self.s.desktop_size()
        self.assertIn(size, ((640, 480), DESKTOP), f"desktop is {size}")
        if not switched:
            print(f"note: the test run's device kept the desktop mode {size}", flush=True)
        shown = self.wait_scene(30.0, size=None)
        states = [e for e in watcher.events() if e.get("event") == "state"]
        return run, window, states, bool(switched), shown

    def start_shown_test_run(self) -> tuple:
        """start_test_run, once more in the one state of Wine's in which no frame of a
        full-screen device can show, and each run's frames on the screen asserted. A window that
        Wine minimized before its frames showed (another window took the activation) is no
        such state: the saver resets its device and shows its window again once the activation
        comes back."""
        run, window, states, switched, shown = self.start_test_run()
        minimized = [e for e in states if e["style"] & h.WS_MINIMIZE]
        if not shown and not switched and not minimized:
            # The desktop keeps its own mode and the window, visible and not minimized, never
            # shows on the screen; this has come up now and then after many full-screen runs in
            # one desktop. Note what was in front and which windows there were, and run once
            # more.
            front = self.s.spy("Vellmar", "foreground").get("foreground")
            windows = self.s.list_windows()
            named = [(w["class"], w["title"]) for w in windows if w["hwnd"] == front]
            print(f"note: the test window was not shown in the desktop's own mode; in front: "
                  f"{named or front}; windows: "
                  f"{[(w['class'], w['title']) for w in windows if w['visible']]}; states "
                  f"{[(e['ms'], hex(e['style'])) for e in states]}", flush=True)
            run.stop()
            run, window, states, switched, shown = self.start_test_run()
        self.assertTrue(shown, f"no frames of the test run; last look: {self.last_look}; states "
                        f"{[(e['ms'], hex(e['style'])) for e in states]}\n"
                        + run.output()[-2000:])
        return run, window, states

    def test_captioned_window_ignores_input_and_ends_from_its_close_command(self):
        run, window, states = self.start_shown_test_run()
        created = states[0]
        caption = h.WS_CAPTION | h.WS_SYSMENU | h.WS_MINIMIZEBOX
        self.assertEqual(created["style"] & caption, caption, hex(created["style"]))
        self.assertFalse(created["style"] & h.WS_POPUP, hex(created["style"]))
        self.assertFalse(created["exstyle"] & h.WS_EX_TOPMOST, hex(created["exstyle"]))
        self.assertEqual(created["client"], [600, 400])
        self.assertEqual(created["title"], window["title"])
        # Keys and clicks do nothing in this mode.
        self.s.key("space")
        self.s.key("Escape")
        self.s.click(300, 300, 1)
        self.s.click(300, 300, 3)
        self.assert_keeps_running(run, 1.5, "keys and clicks in the test window")
        # The close box sends SC_CLOSE; the full-screen device has taken the caption away from
        # the window (Wine restyles the focus window of a full-screen device), so the same
        # command comes from the keyboard: Alt+F4 is turned into SC_CLOSE by the default
        # window procedure, as a click on the close box is.
        self.s.key("alt+F4")
        self.assert_ends_within(run, 3.0, "Alt+F4 (SC_CLOSE) on the test window")

    def test_a_lost_device_draws_again_when_the_activation_comes_back(self):
        run, _, _ = self.start_shown_test_run()
        # Another program takes the activation: Wine minimizes the window of the full-screen
        # device, which is lost, and gives the desktop its own mode back.
        intruder = self.s.intrude(seconds=3)
        def states():
            return [e for e in self.watcher.events() if e.get("event") == "state"]
        self.assertTrue(h.wait_until(lambda: states()[-1]["style"] & h.WS_MINIMIZE, 5, 0.05),
                        f"the window was not minimized: {[hex(e['style']) for e in states()]}")
        self.assertTrue(intruder.wait_exit(20), "the other program did not end")
        self.assertTrue(any(e.get("ok") for e in intruder.events()), intruder.output())
        # Its window closes and the activation comes back: the saver resets its device, shows its
        # window again and draws on.
        self.assertTrue(self.wait_scene(20.0, size=None),
                        f"no scene frames after the activation came back; last look: "
                        f"{self.last_look}; states {[(e['ms'], hex(e['style'])) for e in states()]}"
                        "\n" + run.output()[-2000:])
        self.assertFalse(states()[-1]["style"] & h.WS_MINIMIZE)
        self.assertTrue(run.running())
        self.s.key("alt+F4")
        self.assert_ends_within(run, 3.0, "Alt+F4 (SC_CLOSE) after the device came back")


class PreviewTest(SaverTestCase):

    def test_child_of_the_host_window_until_the_host_destroys_it(self):
        events = self.s.preview_host(show_seconds=3, end_seconds=10)
        by_name = {e["event"]: e for e in events}
        self.assertIn("child", by_name, events)
        child = by_name["child"]
        self.assertTrue(child["parent_is_host"], child)
        self.assertEqual(child["class"], SAVER_CLASS)
        self.assertEqual(child["count"], 1)
        self.assertTrue(child["style"] & h.WS_CHILD and child["visible"], child)
        self.assertEqual(child["client"], by_name["host"]["client"])
        self.assertTrue(by_name["destroy"]["saver_running"], "the saver did not wait for the host")
        self.assertIn("ended", by_name, events)
        self.assertLess(by_name["ended"]["ms_after_destroy"], 5000)

    def test_without_a_usable_host_window_it_ends_at_once(self):
        for args in (["/p"], ["/p", "123456"], ["/p:0"]):
            with self.subTest(args=args):
                run = self.s.start_saver(*args)
                self.assertIsNotNone(run.wait_started(20))
                self.assert_ends_within(run, 5.0, " ".join(args))
                self.assertEqual(self.s.find_windows(cls=SAVER_CLASS, visible_only=False), [])
                self.s.stop_runs()


class NoDirect3DTest(SaverTestCase):

    def test_error_box_with_its_text_then_the_program_ends(self):
        run = self.s.start_saver("/s", env={"WINEDLLOVERRIDES": "mscoree,mshtml=;d3d8="})
        box = run.wait_window(title="Error!", timeout=30)
        self.assertIsNotNone(box, run.output()[-2000:])
        self.assertEqual(box["class"], "#32770")
        texts = [c["title"] for c in box["children"] if c["class"].lower() == "static"]
        self.assertIn(NO_D3D_TEXT, texts)
        self.assertEqual(self.s.find_windows(cls=SAVER_CLASS, visible_only=False), [])
        self.assertTrue(run.running())
        self.s.key("Return")
        self.assert_ends_within(run, 3.0, "Enter on the error box")


if __name__ == "__main__":
    unittest.main()
