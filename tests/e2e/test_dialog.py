"""The configuration dialog (/c) driven as a user drives it: through its controls, by a helper
in the same desktop that clicks, presses keys and chooses list entries, and reads back texts,
check marks, enabled and visible states and positions. The registry is compared before and
after; the DPI runs use Wine's LogPixels setting."""

import os
import re
import time
import unittest
from pathlib import Path

import vellmar_harness as h

TITLE = "Vellmar 3D Screensaver Configuration"
DESKTOP = (1024, 768)
SAVER_CLASS = "KV D3D SS"
LANGUAGE = Path(__file__).resolve().parents[2] / "resources" / "language.txt"

VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_RIGHT = 0x21, 0x22, 0x23, 0x24, 0x25, 0x27

# Controls.
MODE_LIST, USE_DESKTOP, VOLUME_LABEL, VOLUME, MUSIC, SFX = 1011, 1012, 1023, 1020, 1021, 1022
GAMMA_LABEL, GAMMA, DETAIL_LIST, ANTIALIAS_LIST = 1106, 1046, 1105, 1047
UNDERWATER, COMPLEX_SEA = 1048, 1101
SHOW_FPS, SHOW_TIME, CLOCK_24H, CLOCK_12H, EXIT_ON_MOVE = 1044, 1043, 1108, 1109, 1045
ALL_MONITORS = 1051
PRODUCTS, VISIT, ABOUT, RESTORE, OK, CANCEL = 1113, 1061, 1062, 1063, 1, 2
FRAME_GROUP, FRAME_LIMIT, BATTERY_SAVING = 1118, 1049, 1050
GROUPS = {1110, 1111, 1112, 1113, 1115, FRAME_GROUP}
FRAME_LIMITS = ["30 fps", "60 fps", "Display Refresh Rate", "No Limit"]  # stored 30, 60, 1, 0

# What every control shows with the shipped language text (the template says otherwise:
# "Master Volume", "Video Mode Selection", "Enable Underwater effect", ...).
SHIPPED_TEXTS = {
    1110: "Video Mode", 1111: "Sound Control", 1112: "Graphics", 1113: "Products",
    1115: "Misc Options", USE_DESKTOP: "Use Desktop Settings", MUSIC: "Enable Music",
    VOLUME_LABEL: "Volume", SFX: "Enable SFX", GAMMA_LABEL: "Gamma Control: 100%",
    1116: "Fullscreen Antialiasing",
    1117: "Visit our official web-site for more great 3D screensavers",
    RESTORE: "Restore Defaults", VISIT: "Visit...", OK: "OK", CANCEL: "Cancel",
    SHOW_FPS: "Show FPS", SHOW_TIME: "Show Time", CLOCK_24H: "24h format",
    CLOCK_12H: "12h format", EXIT_ON_MOVE: "Exit on Mouse Move", ABOUT: "About...",
    UNDERWATER: "Enable Underwater Effect", COMPLEX_SEA: "Complex Sea Surface Rendering",
    1130: "Graphics Detail", FRAME_GROUP: "Frame Rate", 1119: "Frame Rate Limit",
    BATTERY_SAVING: "On battery at most 30 fps", ALL_MONITORS: "Use All Monitors",
}
STORED_NAMES = ("ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove", "SFX", "Music",
                "UseDesktopSettings", "GmCntrl", "Height", "Width", "BitCount", "FSAA",
                "MusicVolume", "FrameLimit", "BatterySaving", "AllMonitors", "UEFF", "GrLevel",
                "SFRender")


def about_lines() -> list:
    text = LANGUAGE.read_text(encoding="utf-8-sig").splitlines()
    about = text[text.index("#about_window_text#") + 1]
    return about.split("%")


def setUpModule():
    h.start_module_session(DESKTOP)


def tearDownModule():
    h.end_module_session()


class DialogTestCase(h.SaverTestCase):
    desktop = "Vellmar"

    def open_dialog(self, env=None):
        run = self.s.start_saver("/c", env=env, desktop=self.desktop)
        window = run.wait_window(cls="#32770", title=TITLE, timeout=30)
        self.assertIsNotNone(window, "no configuration dialog\n" + run.output()[-2000:])
        self.run_, self.hwnd = run, window["hwnd"]
        return run

    def dialog(self, hwnd=None) -> dict:
        answer = self.s.spy(self.desktop, "dialog", str(hwnd or self.hwnd))
        self.assertTrue(answer.get("ok"), answer)
        answer["by_id"] = {c["id"]: c for c in answer["controls"]}
        return answer

    def controls(self, hwnd=None) -> dict:
        return self.dialog(hwnd)["by_id"]

    def act(self, *args):
        answer = self.s.spy(self.desktop, *args)
        self.assertTrue(answer.get("ok"), f"{args}: {answer}")

    def click(self, control, post=False):
        self.act("click", str(self.hwnd), str(control), *(["post"] if post else []))

    def keys(self, control, vk, times=1):
        self.act("key", str(self.hwnd), str(control), str(vk), str(times))

    def choose(self, control, index):
        self.act("select", str(self.hwnd), str(control), str(index))

    def end_with(self, button):
        self.click(button)
        self.assertTrue(self.run_.wait_exit(10), f"the dialog did not end with {button}")

    def stored(self) -> dict:
        """Every value under the program's key, as numbers."""
        out = self.s.wine("reg", "query", h.REG_KEY)
        values = {}
        for line in out.stdout.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] == "REG_DWORD":
                values[parts[0]] = int(parts[2], 16)
        return values

    def selected_text(self, combo: dict) -> str:
        return combo["items"][combo["sel"]] if combo["sel"] >= 0 else ""


class DialogTest(DialogTestCase):
    def test_opens_with_the_languages_texts_and_the_defaults(self):
        self.open_dialog()
        d = self.dialog()
        c = d["by_id"]
        self.assertEqual(d["title"], TITLE)
        for control, text in SHIPPED_TEXTS.items():
            self.assertEqual(c[control]["text"], text, f"control {control}")
        # The shipped defaults.
        checks = {SHOW_FPS: 0, SHOW_TIME: 1, CLOCK_24H: 0, CLOCK_12H: 1, EXIT_ON_MOVE: 0,
                  MUSIC: 1, USE_DESKTOP: 1, UNDERWATER: 1, BATTERY_SAVING: 1, ALL_MONITORS: 1}
        for control, check in checks.items():
            self.assertEqual(c[control]["check"], check, f"check mark of {control}")
        self.assertEqual((c[VOLUME]["min"], c[VOLUME]["max"], c[VOLUME]["pos"], c[VOLUME]["page"]),
                         (1, 100, 50, 10))
        self.assertEqual((c[GAMMA]["min"], c[GAMMA]["max"], c[GAMMA]["pos"], c[GAMMA]["page"]),
                         (10, 200, 100, 1))
        # The scene offers no sound effects: the box is hidden.
        self.assertFalse(c[SFX]["visible"])
        # With the desktop's mode the list is disabled but shows the catalog's choice.
        self.assertFalse(c[MODE_LIST]["enabled"])
        self.assertEqual(self.selected_text(c[MODE_LIST]), "800 x 600 32 bits")
        # The detail list from the language's "min", "average", "max", level 1 chosen.
        self.assertEqual(c[DETAIL_LIST]["items"], ["Min", "Average", "Max"])
        self.assertEqual(c[DETAIL_LIST]["sel"], 0)
        self.assertEqual(c[ANTIALIAS_LIST]["items"][0], "None")
        self.assertEqual(c[ANTIALIAS_LIST]["sel"], 0)
        # The frame-rate limit from the language's texts, 60 chosen.
        self.assertEqual(c[FRAME_LIMIT]["items"], FRAME_LIMITS)
        self.assertEqual(self.selected_text(c[FRAME_LIMIT]), "60 fps")
        self.end_with(CANCEL)

    def test_each_control_changes_its_setting_and_ok_writes_each_value_once(self):
        self.open_dialog(env={"WINEDEBUG": "+reg"})
        c = self.controls()
        modes = c[MODE_LIST]["items"]
        self.assertIn("640 x 480 16 bits", modes)
        self.click(SHOW_FPS)
        self.click(EXIT_ON_MOVE)
        self.click(CLOCK_24H)
        self.click(SHOW_TIME)
        self.click(MUSIC)
        self.click(USE_DESKTOP)
        self.click(UNDERWATER)
        # The complex sea surface is offered only where the ocean's shaders run (Wine's device
        # has them); it starts off with the shipped defaults.
        complex_offered = c[COMPLEX_SEA]["visible"]
        if complex_offered:
            self.assertEqual(c[COMPLEX_SEA]["check"], 0)
            self.click(COMPLEX_SEA)
        self.choose(MODE_LIST, modes.index("640 x 480 16 bits"))
        aa = c[ANTIALIAS_LIST]["items"]
        self.choose(ANTIALIAS_LIST, len(aa) - 1)
        self.choose(DETAIL_LIST, 2)
        self.choose(FRAME_LIMIT, FRAME_LIMITS.index("No Limit"))
        self.click(BATTERY_SAVING)
        self.click(ALL_MONITORS)
        # Trackbars moved by keys only: arrow steps, End, then steps back. Every one of them
        # must reach the setting, not only drags and page steps.
        self.keys(VOLUME, VK_RIGHT, 3)
        self.keys(GAMMA, VK_END)
        self.keys(GAMMA, VK_LEFT, 2)
        c = self.controls()
        self.assertEqual(c[SHOW_FPS]["check"], 1)
        self.assertEqual(c[EXIT_ON_MOVE]["check"], 1)
        self.assertEqual((c[CLOCK_24H]["check"], c[CLOCK_12H]["check"]), (1, 0))
        self.assertEqual(c[SHOW_TIME]["check"], 0)
        self.assertFalse(c[CLOCK_24H]["enabled"] or c[CLOCK_12H]["enabled"],
                         "clock style enabled with the clock off")
        # Music off and no sound effects offered: the volume has nothing to control.
        self.assertFalse(c[VOLUME]["enabled"] or c[VOLUME_LABEL]["enabled"])
        self.assertTrue(c[MODE_LIST]["enabled"])
        self.assertEqual(self.selected_text(c[MODE_LIST]), "640 x 480 16 bits")
        self.assertEqual(c[UNDERWATER]["check"], 0)
        self.assertEqual(c[COMPLEX_SEA]["check"], 1 if complex_offered else 0)
        self.assertEqual(c[VOLUME]["pos"], 53)
        self.assertEqual(c[GAMMA]["pos"], 198)
        self.assertEqual(c[GAMMA_LABEL]["text"], "Gamma Control: 198%")
        self.assertEqual(self.selected_text(c[FRAME_LIMIT]), "No Limit")
        self.assertEqual(c[BATTERY_SAVING]["check"], 0)
        self.assertEqual(c[ALL_MONITORS]["check"], 0)
        self.end_with(OK)

        want_fsaa = 0 if len(aa) == 1 else int(aa[-1].split()[0])
        stored = self.stored()
        expected = {"ShowFPS": 2, "DigClock_24H": 2, "ShowTime": 1, "ExitOnMouseMove": 2,
                    "SFX": 1, "Music": 1, "UseDesktopSettings": 1, "GmCntrl": 198,
                    "Height": 480, "Width": 640, "BitCount": 16, "FSAA": want_fsaa,
                    "MusicVolume": 53, "FrameLimit": 0, "BatterySaving": 1, "AllMonitors": 1, "UEFF": 1,
                    "GrLevel": 3}
        for name, value in expected.items():
            self.assertEqual(stored.get(name), value, name)
        self.assertEqual(stored.get("SFRender"), 2 if complex_offered else 1)
        # One confirmation, one write of each value.
        trace = self.run_.output()
        for name in STORED_NAMES:
            writes = len(re.findall(r'NtSetValueKey \([^,]+,L"%s",' % name, trace))
            self.assertEqual(writes, 1, f"{name} written {writes} times")

    def test_cancel_and_restore_defaults_then_cancel_store_nothing(self):
        preset = {"ShowFPS": 2, "MusicVolume": 30, "GmCntrl": 150, "UseDesktopSettings": 1,
                  "Width": 640, "Height": 480, "BitCount": 32, "DigClock_24H": 2, "GrLevel": 2,
                  "UEFF": 1, "FrameLimit": 1, "BatterySaving": 1, "AllMonitors": 1}
        self.s.reg_settings(preset)
        before = self.stored()
        self.assertEqual(before, preset)

        # A mode chosen, then Cancel.
        self.open_dialog()
        c = self.controls()
        self.assertTrue(c[MODE_LIST]["enabled"])
        self.assertEqual(self.selected_text(c[MODE_LIST]), "640 x 480 32 bits")
        self.choose(MODE_LIST, 0)
        self.click(SHOW_TIME)
        self.end_with(CANCEL)
        self.assertEqual(self.stored(), before)

        # Restore Defaults puts the factory values on every control, keeps the language's
        # texts and leaves the bottom row where the first set-up put it; then Cancel.
        self.open_dialog()
        d = self.dialog()
        c = d["by_id"]
        self.assertEqual((c[SHOW_FPS]["check"], c[VOLUME]["pos"], c[GAMMA]["pos"]), (1, 30, 150))
        self.assertEqual(c[GAMMA_LABEL]["text"], "Gamma Control: 150%")
        self.assertEqual((c[CLOCK_24H]["check"], c[DETAIL_LIST]["sel"], c[UNDERWATER]["check"]),
                         (1, 1, 0))
        self.assertEqual((self.selected_text(c[FRAME_LIMIT]), c[BATTERY_SAVING]["check"]),
                         ("Display Refresh Rate", 0))
        self.assertEqual(c[ALL_MONITORS]["check"], 0)
        self.click(RESTORE)
        after = self.dialog()
        r = after["by_id"]
        self.assertEqual((r[SHOW_FPS]["check"], r[VOLUME]["pos"], r[GAMMA]["pos"]), (0, 50, 100))
        self.assertEqual(r[GAMMA_LABEL]["text"], "Gamma Control: 100%")
        self.assertEqual((r[CLOCK_24H]["check"], r[CLOCK_12H]["check"]), (0, 1))
        self.assertEqual((r[USE_DESKTOP]["check"], r[MODE_LIST]["enabled"]), (1, False))
        self.assertEqual(self.selected_text(r[MODE_LIST]), "800 x 600 32 bits")
        self.assertEqual((r[DETAIL_LIST]["sel"], r[UNDERWATER]["check"]), (0, 1))
        self.assertEqual((self.selected_text(r[FRAME_LIMIT]), r[BATTERY_SAVING]["check"]),
                         ("60 fps", 1))
        self.assertEqual(r[ALL_MONITORS]["check"], 1)
        self.assertEqual(r[FRAME_LIMIT]["items"], FRAME_LIMITS, "the list filled twice")
        self.assertFalse(r[SFX]["visible"])
        for control, text in SHIPPED_TEXTS.items():
            self.assertEqual(r[control]["text"], text, f"control {control} after Restore Defaults")
        for control in (OK, CANCEL, RESTORE):
            self.assertEqual(r[control]["rect"], c[control]["rect"], f"control {control} moved again")
        self.assertEqual(after["client"], d["client"], "the dialog shrank again")
        self.end_with(CANCEL)
        self.assertEqual(self.stored(), before)

    def test_about_box_shows_the_seven_lines(self):
        self.open_dialog()
        self.click(ABOUT, post=True)
        about = self.s.wait_window(cls="#32770", title="About", timeout=10)
        self.assertIsNotNone(about, "no about box")
        self.assertEqual(about["owner"], self.hwnd)
        c = self.controls(about["hwnd"])
        self.assertEqual([c[i]["text"] for i in range(1129, 1136)], about_lines())
        self.assertEqual(len(about_lines()), 7)
        self.assertEqual(c[OK]["text"], "OK")
        self.act("click", str(about["hwnd"]), str(OK))
        self.assertTrue(h.wait_until(lambda: not self.s.find_windows(cls="#32770", title="About"), 5),
                        "the about box stayed")
        self.assertTrue(self.run_.running())
        self.end_with(CANCEL)

    def test_visit_opens_the_configured_address(self):
        # Wine opens web addresses with the programs its browser list names: a stand-in that
        # writes down what it was asked to open takes the browser's place.
        record = self.s.path("opened.txt")
        opener = self.s.path("opener.sh")
        opener.write_text(f'#!/bin/sh\nprintf "%s" "$*" > "{record}"\n')
        opener.chmod(0o755)
        browser_key = r"HKCU\Software\Wine\WineBrowser"
        self.s.reg_set("Browsers", str(opener), kind="REG_SZ", key=browser_key)
        try:
            self.open_dialog()
            self.click(VISIT)
            self.assertTrue(h.wait_until(lambda: record.exists() and record.read_text(), 15),
                            "the opener was not started")
            self.assertEqual(record.read_text(), "http://www.norvane-studio.example/")
            self.assertTrue(self.run_.running(), "the dialog ended")
            self.end_with(CANCEL)
        finally:
            self.s.reg_delete("Browsers", key=browser_key)


class BadStoredValuesTest(DialogTestCase):
    """Values of the new settings that no choice has show, and are stored as, the defaults."""

    settings = {"FrameLimit": 45, "BatterySaving": 7, "AllMonitors": 0}

    def test_bad_stored_values_fall_back_to_the_defaults(self):
        self.open_dialog()
        c = self.controls()
        self.assertEqual(self.selected_text(c[FRAME_LIMIT]), "60 fps")
        self.assertEqual(c[BATTERY_SAVING]["check"], 1)
        self.assertEqual(c[ALL_MONITORS]["check"], 1)
        self.end_with(OK)
        stored = self.stored()
        self.assertEqual((stored.get("FrameLimit"), stored.get("BatterySaving"), stored.get("AllMonitors")),
                         (60, 2, 2))


class NoOceanShadersTest(DialogTestCase):
    """Where the device has no pixel shaders (Wine told to offer none), the complex sea surface
    is not offered, and confirming the dialog stores the simple one."""

    settings = {"SFRender": 2}
    D3D_KEY = r"HKCU\Software\Wine\Direct3D"

    def test_complex_sea_box_hidden_and_simple_sea_stored(self):
        self.s.reg_set("MaxShaderModelPS", 0, key=self.D3D_KEY)
        try:
            self.open_dialog()
            c = self.controls()
            self.assertFalse(c[COMPLEX_SEA]["visible"])
            self.assertTrue(c[UNDERWATER]["visible"])
            self.end_with(OK)
        finally:
            self.s.reg_delete("MaxShaderModelPS", key=self.D3D_KEY)
        self.assertEqual(self.stored().get("SFRender"), 1)


class DpiTest(DialogTestCase):
    """The same dialog and its about box at 96 and 144 DPI: no control overlaps another or
    leaves its dialog, the bottom row sits below the last group (the frame rate's), and the
    layout step scales with the DPI."""

    DPI_KEY = r"HKCU\Control Panel\Desktop"

    def layout_at(self, dpi: int) -> dict:
        # A desktop of its own for each DPI: the desktop's process is started with the setting.
        self.desktop = f"VellmarDpi{dpi}"
        self.s.reg_set("LogPixels", dpi, key=self.DPI_KEY)
        try:
            self.open_dialog()
            d = self.dialog()
            self.click(ABOUT, post=True)
            about = self.s.wait_window(self.desktop, cls="#32770", title="About", timeout=10)
            self.assertIsNotNone(about, "no about box")
            d["about"] = self.dialog(about["hwnd"])
            self.act("click", str(about["hwnd"]), str(OK))
            self.end_with(CANCEL)
        finally:
            self.s.reg_delete("LogPixels", key=self.DPI_KEY)
        return d

    @staticmethod
    def overlap(a, b) -> bool:
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

    def assert_clean_layout(self, d: dict, groups=GROUPS, bottom_row=True):
        width, height = d["client"]
        shown = [c for c in d["controls"] if c["visible"]]
        for c in shown:
            x0, y0, x1, y1 = c["rect"]
            self.assertTrue(0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height,
                            f"control {c['id']} {c['rect']} leaves the {width} x {height} dialog")
        # Group boxes frame other controls by design; every other pair must stay apart, and so
        # must the groups among themselves.
        plain = [c for c in shown if c["id"] not in groups]
        frames = [c for c in shown if c["id"] in groups]
        for kind in (plain, frames):
            for i, a in enumerate(kind):
                for b in kind[i + 1:]:
                    self.assertFalse(self.overlap(a["rect"], b["rect"]),
                                     f"{a['id']} {a['rect']} overlaps {b['id']} {b['rect']}")
        if not bottom_row:
            return
        c = d["by_id"]
        for control in (OK, CANCEL, RESTORE):
            self.assertGreater(c[control]["rect"][1], c[FRAME_GROUP]["rect"][3],
                               f"control {control} not below the last group")
        self.assertGreater(c[FRAME_GROUP]["rect"][1], c[PRODUCTS]["rect"][3])

    def test_no_overlaps_at_96_and_144_dpi(self):
        at96 = self.layout_at(96)
        at144 = self.layout_at(144)
        self.assertEqual((at96["dpi"], at144["dpi"]), (96, 144))
        self.assert_clean_layout(at96)
        self.assert_clean_layout(at144)
        for about in (at96["about"], at144["about"]):
            self.assert_clean_layout(about, groups={-1}, bottom_row=False)
        self.assertEqual((at96["about"]["dpi"], at144["about"]["dpi"]), (96, 144))
        # The dialog grows with its font; the margin under the bottom row grows with it (an
        # unscaled step would leave it 22 pixels too deep at 144 DPI).
        def margin(d):
            return d["client"][1] - d["by_id"][OK]["rect"][3]
        self.assertGreater(at144["client"][1], at96["client"][1] * 1.3)
        self.assertAlmostEqual(margin(at144), margin(at96) * 1.5, delta=3)


class ConfirmedSettingTest(DialogTestCase):
    def test_a_confirmed_setting_is_what_the_next_run_uses(self):
        self.open_dialog()
        self.click(SHOW_FPS)
        self.end_with(OK)
        self.assertEqual(self.stored().get("ShowFPS"), 2)
        run = self.s.start_saver("/s", env={"WINEDEBUG": "fps"})
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, "no saver window\n" + run.output()[-2000:])
        # The frame counter is drawn at the top left in the overlay's colour (the scene's clock
        # and counter are green).
        def counter():
            png = self.s.screenshot("counter.png")
            return overlay_glyphs(png, 0, 0, 160, 40)
        self.assertTrue(h.wait_until(counter, 25, 0.5), "no frame counter on the screen")


class ManifestTest(unittest.TestCase):
    """The application manifest: well-formed (a broken one keeps Windows from starting the
    program at all), asking for the themed common controls, DPI awareness, the supported
    systems and no elevation; and embedded in the saver."""

    def test_manifest_is_valid_and_embedded(self):
        import xml.etree.ElementTree as ET
        path = LANGUAGE.parent / "Vellmar.manifest"
        root = ET.parse(path).getroot()
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "c": "urn:schemas-microsoft-com:compatibility.v1",
              "ws05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        deps = root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        self.assertIn(("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df"),
                      [(d.get("name"), d.get("version"), d.get("publicKeyToken")) for d in deps])
        level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
        self.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
        systems = {e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)}
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", systems)  # Windows 10 and 11
        self.assertEqual(len(systems), 5)
        settings = root.find("v3:application/v3:windowsSettings", ns)
        self.assertEqual(settings.find("ws05:dpiAware", ns).text, "true/pm")
        self.assertTrue(settings.find("ws16:dpiAwareness", ns).text.startswith("PerMonitorV2"))
        scr = h.saver_path()
        if not scr.exists():
            self.skipTest(f"{scr} is not built")
        self.assertIn(path.read_bytes(), scr.read_bytes(), "the manifest is not in the saver")


class DialogPicturesTest(unittest.TestCase):
    def test_pictures_have_their_sizes_and_are_embedded(self):
        import struct
        assets = Path(os.environ.get("VELLMAR_ASSET_DIR", LANGUAGE.parents[1] / "build" / "assets"))
        scr = h.saver_path()
        for name, size in (("dialog434.bmp", (190, 142)), ("about437.bmp", (70, 70))):
            data = (assets / name).read_bytes()
            self.assertEqual(data[:2], b"BM", name)
            width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
            self.assertEqual(((width, abs(height)), bits), (size, 24), name)
            if scr.exists():
                # A bitmap resource is the file without its 14-byte file header.
                self.assertIn(data[14:], scr.read_bytes(), f"{name} is not in the saver")


def overlay_glyphs(png, x, y, w, h_) -> bool:
    """Bright overlay-coloured pixels in the region: some, not all."""
    import subprocess
    out = subprocess.run(["/usr/bin/convert", str(png), "-crop", f"{w}x{h_}+{x}+{y}", "+repage",
                          "-depth", "8", "txt:-"], capture_output=True, text=True, timeout=30).stdout
    hits = total = 0
    for line in out.splitlines()[1:]:
        m = re.search(r"\((\d+),(\d+),(\d+)", line)
        if not m:
            continue
        r, g, b = (int(v) for v in m.groups())
        total += 1
        if g > 200 and r < 120 and b < 120:
            hits += 1
    return total > 0 and 10 < hits < total * 0.5


if __name__ == "__main__":
    unittest.main()
