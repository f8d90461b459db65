"""The Windows 9x screen-saver password, end to end: the saver runs as a Windows 98 program
(a per-program Wine version) with our stand-in PASSWORD.CPL beside it, which records every
call and answers no, then yes; and the /a mode with a stand-in MPR.DLL."""

import shutil
import time
import unittest

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
DESKTOP = (1024, 768)
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
WIN98_NAME = "Vellmar98.scr"   # run as Windows 98
NT_NAME = "VellmarNT.scr"      # the same program under the prefix's own (NT) version
APP_DEFAULTS = r"HKCU\Software\Wine\AppDefaults" + "\\" + WIN98_NAME


def setUpModule():
    s = h.start_module_session(DESKTOP)
    folder = s.path("password")
    folder.mkdir(exist_ok=True)
    for name in (WIN98_NAME, NT_NAME):
        shutil.copy2(s.scr, folder / name)
    for module in ("PASSWORD.CPL", "MPR.DLL"):
        source = s.hosts / module
        if not source.exists():
            raise h.HarnessError(f"{source} does not exist: build the win32 preset first")
        shutil.copy2(source, folder / module)
    s.reg_set("Version", "win98", kind="REG_SZ", key=APP_DEFAULTS)


def tearDownModule():
    s = PasswordTestCase.session
    if s is not None:
        s.reg_delete(key=APP_DEFAULTS)
        s.reg_delete("ScreenSaveUsePassword", key=DESKTOP_KEY)
    h.end_module_session()


class PasswordTestCase(h.SaverTestCase):
    use_password = 1

    def setUp(self):
        super().setUp()
        self.s.reg_set("ScreenSaveUsePassword", self.use_password, key=DESKTOP_KEY)
        self.log = self.s.path(f"password-{self.id().rsplit('.', 1)[-1]}.log")
        if self.log.exists():
            self.log.unlink()

    def program(self, name: str):
        return self.s.path("password") / name

    def calls(self) -> list[str]:
        return self.log.read_text().splitlines() if self.log.exists() else []

    def start(self, name: str, *args: str, env: dict | None = None):
        extra = {"VELLMAR_PASSWORD_LOG": h.windows_path(self.log)}
        extra.update(env or {})
        return self.s.start_saver(*args, program=self.program(name), env=extra)

    def start_fullscreen(self, name: str):
        run = self.start(name, "/s")
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, "no saver window appeared\n" + run.output()[-2000:])
        self.assertTrue(self.wait_scene(), "the saver's frames did not reach the screen")
        return run, window

    def wait_scene(self, timeout: float = 20.0) -> bool:
        def scene():
            png = self.s.screenshot("wait.png")
            return h.is_scene_frame(png, *DESKTOP)
        return bool(h.wait_until(scene, timeout, 0.25))

    def wait_calls(self, count: int, timeout: float = 10.0) -> list[str]:
        h.wait_until(lambda: len(self.calls()) >= count, timeout, 0.05)
        return self.calls()


class Windows98WithPasswordTest(PasswordTestCase):
    settings = {"ExitOnMouseMove": 2}

    def test_a_refused_password_keeps_it_running_and_the_next_move_asks_again(self):
        run, window = self.start_fullscreen(WIN98_NAME)
        self.assertEqual(self.calls(), ["load"], "the module is loaded for the run, nothing asked yet")
        self.s.focus()
        self.s.key("space")
        calls = self.wait_calls(2)
        self.assertEqual(calls, ["load", f"verify {window['hwnd']}"], "asked once, with the main window")
        # The refusal keeps the saver: still running, still presenting frames.
        time.sleep(1.5)
        self.assertTrue(run.running(), "a refused password ended the saver")
        self.assertEqual(len(self.calls()), 2, "asked again without any input")
        self.assertTrue(self.wait_scene(5.0), "no frames after the refusal")
        # The next mouse move that reaches the window asks again; the stand-in now says yes and
        # the saver ends.
        dx = 6
        for _ in range(10):
            self.s.move_relative(dx, 0)
            dx = -dx
            if len(self.wait_calls(3, timeout=1.0)) >= 3:
                break
        calls = self.calls()
        self.assertEqual(calls[2:], [f"verify {window['hwnd']}"])
        self.assertTrue(run.wait_exit(5.0), "the accepted password did not end the saver")
        self.assertEqual(len(self.calls()), 3)


class Windows98WithoutPasswordTest(PasswordTestCase):
    use_password = 0

    def test_the_module_is_never_loaded_and_a_key_ends_it(self):
        run, _ = self.start_fullscreen(WIN98_NAME)
        self.s.focus()
        self.s.key("space")
        self.assertTrue(run.wait_exit(5.0), "a key did not end the saver")
        self.assertEqual(self.calls(), [])


class NtFamilyTest(PasswordTestCase):

    def test_with_the_password_on_the_module_is_never_loaded(self):
        run, _ = self.start_fullscreen(NT_NAME)
        self.s.focus()
        self.s.key("space")
        self.assertTrue(run.wait_exit(5.0), "a key did not end the saver")
        self.assertEqual(self.calls(), [])


class ChangePasswordTest(PasswordTestCase):

    def test_a_calls_the_change_dialog_with_scrsave_and_the_window_number_only(self):
        watcher = self.s.watch(SAVER_CLASS, seconds=15)
        run = self.start(WIN98_NAME, "/a", "4660",
                         env={"WINEDLLOVERRIDES": "mscoree,mshtml=;mpr=n"})
        self.assertTrue(run.wait_exit(15.0), "the /a mode did not end\n" + run.output()[-2000:])
        self.assertEqual(self.calls(), ["change SCRSAVE 4660 0 null"])
        # Nothing else happens: no saver window was ever created.
        time.sleep(0.5)
        self.assertEqual([e for e in watcher.events() if e.get("event") == "state"], [],
                         watcher.output())


if __name__ == "__main__":
    unittest.main()
