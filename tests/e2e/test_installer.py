"""The installer as an administrator uses it: a silent install puts both savers where Windows
looks for screen savers and registers them; the installed saver runs with /s and /c; a silent
uninstall leaves no file and no key of ours behind and gives back the previous screen saver."""

import os
import unittest
from pathlib import Path

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
DIALOG_TITLE = "Vellmar 3D Screensaver Configuration"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SETTINGS_KEY = h.REG_KEY
PRODUCT = "Vellmar 3D Screensaver"


def installer_path() -> Path:
    env = os.environ.get("VELLMAR_INSTALLER")
    return Path(env) if env else h.saver_path().parent.parent / "dist" / "VellmarSetup.exe"


def setUpModule():
    h.start_module_session((1024, 768))


def tearDownModule():
    h.end_module_session()


@unittest.skipUnless(installer_path().exists(), f"{installer_path()} not built (make dist)")
class InstallerTest(h.SaverTestCase):
    def setUp(self):
        super().setUp()
        drive = h.prefix_path() / "drive_c"
        self.wow64 = (drive / "windows" / "syswow64").is_dir()
        self.system = drive / "windows" / "system32"
        self.scr32 = (drive / "windows" / "syswow64" if self.wow64 else self.system) / "Vellmar.scr"
        self.scr64 = self.system / "Vellmar.scr" if self.wow64 else None
        self.instdir = drive / ("Program Files (x86)" if self.wow64 else "Program Files") / PRODUCT
        node = r"Software\Wow6432Node" if self.wow64 else "Software"
        self.uninst_key = rf"HKLM\{node}\Microsoft\Windows\CurrentVersion\Uninstall\{PRODUCT}"
        self.dist = installer_path().parent
        self.previous = self.s.reg_query("SCRNSAVE.EXE", key=DESKTOP_KEY)
        self.addCleanup(self.restore_previous)

    def restore_previous(self):
        if self.previous is None:
            self.s.reg_delete("SCRNSAVE.EXE", key=DESKTOP_KEY)
        else:
            self.s.reg_set("SCRNSAVE.EXE", self.previous, kind="REG_SZ", key=DESKTOP_KEY)

    def ours(self) -> list:
        files = [p for p in (self.scr32, self.scr64, self.instdir) if p and p.exists()]
        keys = [k for k in (self.uninst_key, SETTINGS_KEY) if self.s.wine("reg", "query", k).returncode == 0]
        return files + keys

    def test_silent_install_run_and_uninstall(self):
        self.s.reg_set("SCRNSAVE.EXE", r"C:\windows\system32\other.scr", kind="REG_SZ", key=DESKTOP_KEY)
        out = self.s.wine(str(installer_path()), "/S", timeout=120)
        self.assertEqual(0, out.returncode, out.stderr[-2000:])

        # Files: the right saver in each system folder, the uninstaller and the README.
        self.assertEqual((self.dist / "win32" / "Vellmar.scr").read_bytes(), self.scr32.read_bytes())
        if self.scr64:
            self.assertEqual((self.dist / "win64" / "Vellmar.scr").read_bytes(), self.scr64.read_bytes())
        self.assertEqual(["README.txt", "Uninstall.exe"], sorted(p.name for p in self.instdir.iterdir()))

        # Registry: the current screen saver and the uninstall entry.
        started = r"C:\windows\System32\Vellmar.scr"
        self.assertEqual(started.lower(), (self.s.reg_query("SCRNSAVE.EXE", key=DESKTOP_KEY) or "").lower())
        version = (h.saver_path().parent / "version.txt").read_text().strip()
        q = lambda name: self.s.reg_query(name, key=self.uninst_key)
        self.assertEqual(PRODUCT, q("DisplayName"))
        self.assertEqual(version, q("DisplayVersion"))
        self.assertEqual("Norvane Studio", q("Publisher"))
        self.assertEqual(started.lower() + ",0", (q("DisplayIcon") or "").lower())
        self.assertIn("Uninstall.exe", q("UninstallString") or "")
        self.assertIn("/S", q("QuietUninstallString") or "")
        self.assertGreater(int(q("EstimatedSize") or "0", 16), 4000)

        # The installed saver (the one Windows starts) runs full screen and shows its dialog (by its
        # title: a message box about a failure has the same window class).
        installed = self.scr64 or self.scr32
        run = self.s.start_saver("/s", program=installed)
        self.assertIsNotNone(run.wait_window(cls=SAVER_CLASS, timeout=40), run.output()[-2000:])
        run.stop()
        run = self.s.start_saver("/c", program=installed)
        self.assertIsNotNone(run.wait_window(cls="#32770", title=DIALOG_TITLE, timeout=40), run.output()[-2000:])
        run.stop()

        uninstaller = h.windows_path(self.instdir / "Uninstall.exe")
        self.assertEqual(0, self.s.wine(uninstaller, "/S", timeout=120).returncode)
        # The uninstaller runs on from a copy of itself: wait for it to finish.
        h.wait_until(lambda: not self.ours(), 60, 0.5)
        self.assertEqual([], self.ours())
        self.assertEqual(r"C:\windows\system32\other.scr", self.s.reg_query("SCRNSAVE.EXE", key=DESKTOP_KEY))


if __name__ == "__main__":
    unittest.main()
