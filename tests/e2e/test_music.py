"""The saver's music as a listener hears it, captured through ALSA's file output: the opening
track followed by the loop, no library file and no device at all with Music off, the audio
library's "bas" file in the temporary folder only while the saver runs, the music volume, and
a silent but otherwise normal saver when the library is missing or the sound device cannot be
opened."""

import array
import math
import shutil
import subprocess
import time
import unittest
from pathlib import Path

import vellmar_harness as h

SAVER_CLASS = "KV D3D SS"
DESKTOP = (1024, 768)
RATE = 44100
BLOCK = RATE // 20  # envelope blocks of 50 ms
ASSETS = h.REPO / "build" / "assets"


def setUpModule():
    h.start_module_session(DESKTOP)


def tearDownModule():
    h.end_module_session()


def read_pcm(path: Path) -> array.array:
    """Interleaved 16-bit stereo samples of a raw capture (empty when there is none)."""
    samples = array.array("h")
    if path.exists():
        data = path.read_bytes()
        samples.frombytes(data[: len(data) // 4 * 4])
    return samples


def decode(ogg: Path, out: Path) -> array.array:
    """The track as sox decodes it: 16-bit stereo at 44100 Hz."""
    subprocess.run(["sox", str(ogg), "-t", "raw", "-e", "signed", "-b", "16", "-c", "2",
                    "-r", str(RATE), str(out)], check=True, timeout=60)
    return read_pcm(out)


def envelope(pcm, start_frame: int = 0, frames: int = None) -> list:
    """RMS of each 50 ms block (both channels)."""
    end = len(pcm) // 2 if frames is None else min(len(pcm) // 2, start_frame + frames)
    env = []
    for b in range(start_frame, end - BLOCK + 1, BLOCK):
        seg = pcm[2 * b: 2 * (b + BLOCK)]
        env.append(math.sqrt(sum(v * v for v in seg[::4]) / (len(seg) / 4)))
    return env


def correlation(a: list, b: list) -> float:
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    den = math.sqrt(sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b))
    return num / den if den else 0.0


def temp_library_files() -> list:
    """The audio library's temporary files ("bas*.tmp") in the prefix's temporary folders."""
    users = h.prefix_path() / "drive_c" / "users"
    found = []
    for pattern in ("*/Temp/bas*.tmp", "*/AppData/Local/Temp/bas*.tmp"):
        found += [p for p in users.glob(pattern)]
    return sorted(set(found))


class MusicTestCase(h.SaverTestCase):
    def capture_path(self, name: str) -> Path:
        p = self.s.path(name)
        if p.exists():
            p.unlink()
        return p

    def start_scene(self, env: dict, program=None):
        run = self.s.start_saver("/s", env=env, program=program)
        window = run.wait_window(cls=SAVER_CLASS, timeout=30)
        self.assertIsNotNone(window, "no saver window\n" + run.output()[-2000:])

        def scene():
            return h.is_scene_frame(self.s.screenshot("music.png"), *DESKTOP)
        self.assertTrue(h.wait_until(scene, 30.0, 0.25), "no scene frames")
        return run

    def end_by_key(self, run):
        self.s.focus()
        self.s.key("space")
        self.assertTrue(run.wait_exit(15.0), "the saver did not end on a key")


class MusicPlaysTest(MusicTestCase):
    settings = {"Music": 2, "MusicVolume": 100}

    def test_opening_then_loop_and_the_library_file_only_while_running(self):
        before = temp_library_files()
        capture = self.capture_path("music.raw")
        run = self.start_scene(self.s.alsa_env(capture))
        during = temp_library_files()
        self.assertEqual(len(during), len(before) + 1, f"{before} -> {during}")
        self.assertTrue(all(p.name.lower().startswith("bas") for p in during))

        intro = decode(ASSETS / "music455.ogg", self.s.path("intro.raw"))
        loop = decode(ASSETS / "music456.ogg", self.s.path("loop.raw"))
        intro_frames = len(intro) // 2
        # Listen past the hand-over into the loop.
        h.wait_until(lambda: len(read_pcm(capture)) // 2 > intro_frames + 6 * RATE, 60.0, 0.5)
        self.end_by_key(run)
        self.assertEqual(temp_library_files(), before, "the library file stays after the run")

        got = read_pcm(capture)
        self.assertGreater(len(got) // 2, intro_frames + 5 * RATE, "too little was played")
        # The expected output: the loop joins 1024 frames (4096 bytes) before the opening ends.
        start = intro_frames - 1024
        total = start + 6 * RATE
        expected = array.array("h", bytes(4 * total))
        for i in range(min(len(intro), 2 * total)):
            expected[i] = intro[i]
        for i in range(2 * start, 2 * total):
            v = expected[i] + loop[(i - 2 * start) % len(loop)]
            expected[i] = max(-32768, min(32767, v))
        ref = envelope(expected)
        cap = envelope(got)
        # Where the music starts in the capture: the best match of the envelopes.
        best, lag = -1.0, 0
        for k in range(0, min(len(cap) - len(ref) + 1, 200)):
            c = correlation(ref, cap[k:k + len(ref)])
            if c > best:
                best, lag = c, k
        self.assertGreater(best, 0.95, f"the capture does not follow the tracks (r = {best:.3f})")
        # Around the hand-over and into the loop, block by block.
        seam = start // BLOCK
        near = correlation(ref[seam - 60: seam + 100], cap[lag + seam - 60: lag + seam + 100])
        self.assertGreater(near, 0.9, f"opening to loop: r = {near:.3f}")
        loop_part = cap[lag + seam + 10: lag + seam + 100]
        ref_part = ref[seam + 10: seam + 100]
        ratio = sum(loop_part) / max(1e-9, sum(ref_part))
        self.assertGreater(ratio, 0.8, f"the loop is too quiet after the opening ({ratio:.2f})")
        self.assertLess(ratio, 1.25, f"the loop is too loud after the opening ({ratio:.2f})")
        self.assertGreater(min(loop_part), 0.3 * min(ref_part) if min(ref_part) > 0 else -1,
                           "a gap after the opening")


class MusicVolumeTest(MusicTestCase):
    settings = {"Music": 2, "MusicVolume": 30}

    def test_music_volume_scales_what_is_heard(self):
        capture = self.capture_path("quiet.raw")
        run = self.start_scene(dict(self.s.alsa_env(capture), WINEDEBUG="+winmm"))
        h.wait_until(lambda: len(read_pcm(capture)) // 2 > 9 * RATE, 30.0, 0.5)
        self.end_by_key(run)
        self.assertIn("trace:winmm:waveOutOpen", run.output(), "the winmm channel shows no open")
        got = envelope(read_pcm(capture))
        intro = envelope(decode(ASSETS / "music455.ogg", self.s.path("intro.raw")), 0, 9 * RATE)
        best, lag = -1.0, 0
        for k in range(0, max(1, min(len(got) - 120, 200))):
            c = correlation(intro[:120], got[k:k + 120])
            if c > best:
                best, lag = c, k
        self.assertGreater(best, 0.9, f"no opening in the capture (r = {best:.3f})")
        ratio = sum(got[lag + 40: lag + 120]) / max(1e-9, sum(intro[40:120]))
        self.assertAlmostEqual(ratio, 0.30, delta=0.06, msg=f"level {ratio:.3f} of full volume")


class MusicOffTest(MusicTestCase):
    settings = {"Music": 1, "SFX": 1}

    def test_no_library_file_and_no_device_opened(self):
        """With Music off nothing of the audio library exists and no output device is opened:
        no "bas" file while the saver runs, no waveOutOpen in Wine's winmm channel, and
        nothing at all reaches the sound output (not even silence)."""
        before = temp_library_files()
        capture = self.capture_path("off.raw")
        env = dict(self.s.alsa_env(capture), WINEDEBUG="+winmm")
        run = self.start_scene(env)
        time.sleep(3.0)
        self.assertEqual(temp_library_files(), before, "a library file with Music off")
        self.end_by_key(run)
        # (The volume test below sees the same trace show the open with Music on.)
        self.assertNotIn("waveOutOpen", run.output(), "an output device was opened with Music off")
        self.assertEqual(len(read_pcm(capture)), 0, "something reached the sound output")
        self.assertEqual(temp_library_files(), before)


class DarkDisplayPausesMusicTest(MusicTestCase):
    settings = {"Music": 2, "MusicVolume": 100}

    def notify(self, *args):
        out = self.s.wine(str(self.s.host("powernotify")), "--desktop", "Vellmar", SAVER_CLASS, *args,
                          timeout=30)
        self.assertIn('"ok": true', out.stdout, out.stdout + out.stderr[-400:])

    def test_music_pauses_while_the_display_is_off_and_goes_on_after(self):
        capture = self.capture_path("dark.raw")
        run = self.start_scene(self.s.alsa_env(capture))
        self.assertTrue(h.wait_until(lambda: len(read_pcm(capture)) // 2 > 2 * RATE, 30.0, 0.25),
                        "no music")
        self.notify("display", "0")
        time.sleep(0.5)  # what the device held plays out
        paused = capture.stat().st_size
        time.sleep(2.0)
        self.assertEqual(capture.stat().st_size, paused, "music played with the display off")
        self.notify("display", "1")
        self.assertTrue(h.wait_until(lambda: capture.stat().st_size > paused, 10.0, 0.25),
                        "the music did not go on")
        self.end_by_key(run)


class SilentSaverTest(MusicTestCase):
    settings = {"Music": 2, "MusicVolume": 100}

    def test_without_the_library_resource_the_saver_runs_silent(self):
        # A copy of the saver whose library resource has another type name: not found.
        scr = self.s.path("Vellmar-nolib.scr")
        data = bytearray(h.saver_path().read_bytes())
        name = b"\x04\x00" + "BASS".encode("utf-16-le")
        at = data.find(name)
        self.assertGreater(at, 0)
        self.assertEqual(data.find(name, at + 1), -1)
        data[at:at + len(name)] = b"\x04\x00" + "BASX".encode("utf-16-le")
        scr.write_bytes(bytes(data))
        before = temp_library_files()
        capture = self.capture_path("nolib.raw")
        run = self.start_scene(self.s.alsa_env(capture), program=scr)
        self.assertEqual(temp_library_files(), before, "a library file without a library")
        time.sleep(2.0)
        self.assertTrue(run.running())
        self.end_by_key(run)
        self.assertEqual(max((abs(v) for v in read_pcm(capture)), default=0), 0)

    def test_when_the_device_cannot_open_the_saver_runs_silent(self):
        before = temp_library_files()
        env = {"ALSA_CONFIG_PATH": str(h.REPO / "tests" / "data" / "alsa" / "no-device.conf")}
        run = self.start_scene(env)
        # The player gave up: library unloaded and its file deleted already.
        self.assertEqual(temp_library_files(), before)
        time.sleep(2.0)
        self.assertTrue(run.running())
        self.end_by_key(run)
        self.assertEqual(temp_library_files(), before)


class NoPowerRequestTest(unittest.TestCase):
    """The saver never asks the system to keep the machine or the display awake: neither it nor
    the audio library it carries names an execution-state or power-request function."""

    def test_no_execution_state_or_power_request(self):
        scr = h.saver_path()
        if not scr.exists():
            self.skipTest(f"{scr} is not built")
        data = scr.read_bytes()
        self.assertIn(b"BASS_StreamPlay", data, "the audio library is not in the saver")
        for name in (b"SetThreadExecutionState", b"PowerCreateRequest", b"PowerSetRequest",
                     b"SetSuspendState"):
            self.assertNotIn(name, data, name.decode())


if __name__ == "__main__":
    unittest.main()
