"""End-to-end harness: drives Vellmar.scr under Wine as the screen-saver host and a user do.

Python 3 standard library only. The pieces:

* `Session` - one X display (a private Xvfb on a free display number, or the one named by
  VELLMAR_DISPLAY), the isolated Wine prefix (build/wineprefix, or VELLMAR_WINEPREFIX) with a
  persistent wineserver, and every process started through it. `Session.close()` ends them all
  by PID.
* `SaverRun` - one start of the saver (or any Windows program) inside a Wine virtual desktop,
  with its stderr captured (frame rates from WINEDEBUG=fps), its Linux processes found by a
  marker in their environment, waits with time limits and cleanup by PID.
* Windows-side looking and poking through the helper programs of tests/win/hosts (built with
  the win32 preset next to the saver): `winspy` lists the windows of a desktop as JSON, posts
  messages and takes the activation away; `previewhost` plays the host of the preview.
* Screenshots (ImageMagick `import`), region colour statistics (`convert ... fx:mean`), input
  with xdotool delivered to Wine's desktop window, the program's registry key through
  `wine reg`, and the ALSA capture environment of tests/data/alsa.

Environment overrides: VELLMAR_SCR (the saver, default build/win32/Vellmar.scr), VELLMAR_HOSTS
(the helper programs, default hosts/ beside the saver), VELLMAR_WINEPREFIX, VELLMAR_DISPLAY
(use this X display instead of a private Xvfb), VELLMAR_E2E_KEEP (keep screenshots and logs).
"""

from __future__ import annotations

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
from pathlib import Path
from typing import Callable, Iterable, Optional, Sequence

REPO = Path(__file__).resolve().parents[2]
REG_KEY = r"HKCU\Software\Norvane Studio\Vellmar 3D Screensaver"
IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"
COMPARE = "/usr/bin/compare"

# Windows constants the tests need.
WM_CLOSE = 0x0010
WM_KEYDOWN = 0x0100
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060
WS_POPUP = 0x80000000
WS_CHILD = 0x40000000
WS_MINIMIZE = 0x20000000
WS_VISIBLE = 0x10000000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_MINIMIZEBOX = 0x00020000
WS_EX_TOPMOST = 0x00000008

# Wine's own background processes: started by whichever program is first in a fresh server and
# shared by all later ones, so they are ended only together with a wineserver of our own.
_WINE_SYSTEM = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe")

_FPS_LINE = re.compile(r"trace:fps:.*?@\s*(?:approx\s*)?([0-9]+(?:\.[0-9]+)?)\s*fps")
# wined3d's line names the swap chain that presented: "trace:fps:wined3d_... 00DC4CE0 @ approx".
_SWAPCHAIN_FPS_LINE = re.compile(
    r"trace:fps:wined3d\w*\s+([0-9A-Fa-f]+)\s*@\s*(?:approx\s*)?([0-9]+(?:\.[0-9]+)?)\s*fps")

# The Windows desktop of a program started without a virtual desktop (Session(heads=...)).
ROOT_DESKTOP = "Default"


class HarnessError(RuntimeError):
    """The harness itself could not do what was asked (missing tool, no display, ...)."""


def saver_arch() -> str:
    """Which of the two savers the tests drive: win32 (the default) or win64, from
    VELLMAR_E2E_ARCH (CTest's e2e.win64.* entries set it)."""
    return "win64" if os.environ.get("VELLMAR_E2E_ARCH") == "win64" else "win32"


def saver_path() -> Path:
    """The saver: VELLMAR_SCR (VELLMAR_SCR64 for win64), else build/<arch>/Vellmar.scr."""
    arch = saver_arch()
    env = os.environ.get("VELLMAR_SCR64" if arch == "win64" else "VELLMAR_SCR")
    return Path(env or REPO / "build" / arch / "Vellmar.scr").resolve()


def hosts_dir() -> Path:
    env = os.environ.get("VELLMAR_HOSTS")
    return Path(env).resolve() if env else saver_path().parent / "hosts"


def prefix_path() -> Path:
    """The Wine prefix: VELLMAR_WINEPREFIX (else build/wineprefix), or, when
    VELLMAR_E2E_PREFIX_NAME names one (each CTest entry of the end-to-end tests does), a prefix
    of that name of its own beside it (<prefix>-e2e/NAME), so that modules run side by side
    each in their own prefix and wineserver. tests/harness/ensure-prefix.sh makes it."""
    base = Path(os.environ.get("VELLMAR_WINEPREFIX", REPO / "build" / "wineprefix")).resolve()
    name = os.environ.get("VELLMAR_E2E_PREFIX_NAME")
    if name:
        return base.parent / f"{base.name}-e2e" / name
    return base


def xinerama_prefix_path() -> Path:
    """The prefix of a session on several X screens (Session(heads=...)): prefix_path() with
    "-xinerama" added to its name, made by `ensure-prefix.sh --xinerama` (no virtual desktop,
    UseXRandR = N), so that no other session's prefix changes."""
    base = prefix_path()
    return base.with_name(base.name + "-xinerama")


def windows_path(p: Path | str) -> str:
    """The Wine drive Z: name of a Linux path."""
    return "Z:" + str(Path(p).resolve()).replace("/", "\\")


def wait_until(predicate: Callable[[], object], timeout: float, interval: float = 0.05):
    """Calls predicate until it returns something true or timeout seconds have passed; returns
    the last result (false when the time ran out)."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


def parse_fps(text: str) -> list[float]:
    """The rates of the 'trace:fps:... @ approx 59.94fps' lines of Wine's fps channel, one a
    second. Direct3D presents are reported by wined3d and again by the GL swap beneath it;
    when wined3d's lines are there, only they count."""
    lines = [ln for ln in text.splitlines() if "trace:fps:" in ln]
    d3d = [ln for ln in lines if "trace:fps:wined3d" in ln]
    values = []
    for ln in d3d or lines:
        m = _FPS_LINE.search(ln)
        if m:
            values.append(float(m.group(1)))
    return values


def parse_swapchain_fps(text: str) -> dict[str, list[float]]:
    """The rates of wined3d's fps lines by the swap chain that presented (its address as Wine
    prints it): one entry for each Direct3D device that presents frames."""
    rates: dict[str, list[float]] = {}
    for m in _SWAPCHAIN_FPS_LINE.finditer(text):
        rates.setdefault(m.group(1).upper(), []).append(float(m.group(2)))
    return rates


def median(values: Sequence[float]) -> float:
    s = sorted(values)
    if not s:
        raise ValueError("median of nothing")
    mid = len(s) // 2
    return s[mid] if len(s) % 2 else (s[mid - 1] + s[mid]) / 2.0


def _proc_environ(pid: int) -> bytes:
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f.read()
    except OSError:
        return b""


def _proc_cmdline(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return ""


def _proc_alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            # A zombie has ended; only its parent's wait is missing.
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except (OSError, IndexError):
        return False


def pids_with_marker(marker: str) -> list[int]:
    """Linux PIDs of the processes whose environment holds marker (NAME=VALUE)."""
    needle = marker.encode() + b"\0"
    found = []
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        if pid == me:
            continue
        env = _proc_environ(pid)
        if env.startswith(needle) or (b"\0" + needle) in env:
            found.append(pid)
    return sorted(found)


def _is_wine_system(cmdline: str) -> bool:
    low = cmdline.lower()
    first = low.split(" ", 1)[0]
    if any(first.endswith("\\" + n) for n in _WINE_SYSTEM):
        return True
    return low.strip() == "c:\\windows\\system32\\explorer.exe /desktop"


def kill_pids(pids: Iterable[int], grace: float = 2.0) -> None:
    """SIGTERM, then SIGKILL after grace seconds, for exactly these PIDs."""
    pids = [p for p in pids if _proc_alive(p)]
    for p in pids:
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    wait_until(lambda: not any(_proc_alive(p) for p in pids), grace)
    for p in pids:
        if _proc_alive(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass


def mean_rgb(png: Path | str, x: int, y: int, w: int, h: int) -> tuple[float, float, float]:
    """Mean red, green and blue (0..255) of the rectangle at (x, y) of size w x h."""
    out = subprocess.run(
        [CONVERT, str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format",
         "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:"],
        capture_output=True, text=True, timeout=30, check=True).stdout.split()
    r, g, b = (float(v) * 255.0 for v in out[:3])
    return (r, g, b)


def colour_stats(png: Path | str, x: int, y: int, w: int, h: int) -> dict:
    """Mean and standard deviation (0..255) of each channel of a rectangle."""
    fmt = ("%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] "
           "%[fx:standard_deviation.r] %[fx:standard_deviation.g] %[fx:standard_deviation.b]")
    out = subprocess.run(
        [CONVERT, str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", fmt, "info:"],
        capture_output=True, text=True, timeout=30, check=True).stdout.split()
    v = [float(s) * 255.0 for s in out[:6]]
    return {"mean": tuple(v[0:3]), "stddev": tuple(v[3:6])}


def green_fraction(png: Path | str, x: int, y: int, w: int, h: int, margin: float = 0.35) -> float:
    """Fraction of the rectangle's pixels that are strongly green: green above both red and blue
    by more than margin (0..1). The scene's clock glyphs are drawn in pure green; the underwater
    picture behind them is blue-green with green below blue."""
    out = subprocess.run(
        [CONVERT, str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-fx",
         f"(g - max(r, b)) > {margin}", "-format", "%[fx:mean]", "info:"],
        capture_output=True, text=True, timeout=60, check=True).stdout.split()
    return float(out[0])


def clock_rect(width: int, height: int) -> tuple[int, int, int, int]:
    """Where the overlay's clock is drawn (from x 0.626 and y 0.92 of the viewport to its end)."""
    x, y = int(0.626 * width), int(0.92 * height)
    return (x, y, width - x, height - y)


def is_lit(rgb: Sequence[float]) -> bool:
    """Not a black or nearly black picture."""
    return sum(rgb) > 60


def is_scene_frame(png: Path | str, width: int, height: int) -> bool:
    """A frame of the sea scene is on the screen: a lit picture with the green clock (which the
    loading picture does not have). Needs the clock on (the default). The colours depend on the
    shot: open water is blue above red, but the wreck's wooden hold or a close look at the sand
    can fill the whole screen with warm colours, so the palette is not part of this check."""
    if not is_lit(mean_rgb(png, 0, 0, width, height)):
        return False
    return green_fraction(png, *clock_rect(width, height)) > 0.01


def image_size(png: Path | str) -> tuple[int, int]:
    out = subprocess.run([CONVERT, str(png), "-format", "%w %h", "info:"],
                         capture_output=True, text=True, timeout=30, check=True).stdout.split()
    return int(out[0]), int(out[1])


def is_colour(rgb: Sequence[float], want: Sequence[int], tolerance: float = 24.0) -> bool:
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


class SaverRun:
    """One program started inside a Wine virtual desktop; see Session.start_saver."""

    def __init__(self, session: "Session", args: Sequence[str], desktop: str,
                 size: tuple[int, int], program: Path, env: dict, log: Path):
        self.session = session
        self.args = list(args)
        self.desktop = desktop
        self.size = size
        self.program = program
        self.log = log
        self.marker_name = "VELLMAR_E2E_RUN"
        self.marker_value = uuid.uuid4().hex
        self.marker = f"{self.marker_name}={self.marker_value}"
        env = dict(env)
        env[self.marker_name] = self.marker_value
        if desktop == ROOT_DESKTOP:
            cmd = ["wine", windows_path(program)] + self.args
        else:
            cmd = ["wine", "explorer", f"/desktop={desktop},{size[0]}x{size[1]}",
                   windows_path(program)] + self.args
        self._log_file = open(log, "wb")
        self.started_at = time.monotonic()
        self.popen = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL,
                                      stdout=self._log_file, stderr=subprocess.STDOUT,
                                      start_new_session=True)
        self._program_pid: Optional[int] = None
        self.ended_at: Optional[float] = None
        session._runs.append(self)

    # Processes -----------------------------------------------------------------------------
    def pids(self) -> list[int]:
        # Wine's background processes are left to Session.close.
        return [p for p in pids_with_marker(self.marker)
                if _proc_alive(p) and not _is_wine_system(_proc_cmdline(p))]

    def _find_program_pid(self) -> Optional[int]:
        name = self.program.name.lower()
        for p in pids_with_marker(self.marker):
            cmd = _proc_cmdline(p).lower()
            first = cmd.split(" ", 1)[0].strip('"')
            if "explorer" in first or first.startswith("start.exe"):
                continue
            if first.endswith(name) or first.endswith(name + '"'):
                return p
        return None

    def wait_started(self, timeout: float = 20.0) -> Optional[int]:
        """Linux PID of the program's process, once it exists (None after timeout)."""
        if self._program_pid is None:
            self._program_pid = wait_until(self._find_program_pid, timeout)
        return self._program_pid

    def program_pid(self) -> Optional[int]:
        if self._program_pid is None:
            self._program_pid = self._find_program_pid()
        return self._program_pid

    def running(self) -> bool:
        pid = self.program_pid()
        return pid is not None and _proc_alive(pid)

    def wait_exit(self, timeout: float) -> bool:
        """True when the program's process has ended within timeout seconds. A program that
        never started counts as ended once its launcher is gone."""
        def ended():
            pid = self.program_pid()
            if pid is not None:
                return not _proc_alive(pid)
            return self.popen.poll() is not None and self._find_program_pid() is None
        done = wait_until(ended, timeout, 0.02)
        if done and self.ended_at is None:
            self.ended_at = time.monotonic()
        return bool(done)

    def peak_memory_kb(self) -> Optional[int]:
        """VmHWM (peak resident set) of the program's process while it runs."""
        pid = self.program_pid()
        if pid is None:
            return None
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            return None
        return None

    # Output --------------------------------------------------------------------------------
    def output(self) -> str:
        self._log_file.flush()
        try:
            return self.log.read_text("utf-8", "replace")
        except OSError:
            return ""

    def fps(self) -> list[float]:
        return parse_fps(self.output())

    def swapchain_fps(self) -> dict[str, list[float]]:
        """Rates of WINEDEBUG=fps by swap chain: one key per device that presented."""
        return parse_swapchain_fps(self.output())

    def events(self) -> list[dict]:
        """The JSON lines the program printed (the helper programs report this way)."""
        found = []
        for line in self.output().splitlines():
            line = line.strip()
            if line.startswith("{"):
                try:
                    found.append(json.loads(line))
                except json.JSONDecodeError:
                    pass
        return found

    def dispatched(self, hwnd: int, message: str) -> int:
        """How many times message (e.g. "WM_MOUSEMOVE") was dispatched to window hwnd, from
        Wine's message trace: start the run with env={"WINEDEBUG": "+message"}."""
        pattern = re.compile(r"spy_enter_message \(0x0*%x\) .*\] %s dispatched" %
                             (hwnd, re.escape(message)))
        return sum(1 for ln in self.output().splitlines() if pattern.search(ln))

    # Windows of this program ---------------------------------------------------------------
    def windows(self, cls: Optional[str] = None, title: Optional[str] = None,
                visible_only: bool = True) -> list[dict]:
        return self.session.find_windows(self.desktop, cls=cls, title=title,
                                         visible_only=visible_only)

    def wait_window(self, cls: Optional[str] = None, title: Optional[str] = None,
                    timeout: float = 20.0, visible_only: bool = True) -> Optional[dict]:
        return self.session.wait_window(self.desktop, cls=cls, title=title, timeout=timeout,
                                        visible_only=visible_only)

    def stop(self) -> None:
        """Ends every process of this run by PID (the program, its desktop, its launcher)."""
        kill_pids(self.pids())
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.popen.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        self._log_file.close()
        # The wineserver lets go of a desktop whose programs have all ended a moment later; a
        # program started into a desktop of that name meanwhile is handed the old one, whose X
        # window has gone with its explorer, and cannot create its window (X error BadWindow,
        # seen on a loaded machine in the installer test's /s run followed by /c). When no other
        # run of the session uses the desktop, wait until it is gone. The root desktop stays.
        if self.desktop != ROOT_DESKTOP and not any(r is not self and r.desktop == self.desktop and r.pids()
                   for r in self.session._runs):
            wait_until(lambda: not self.session.spy(self.desktop, "list").get("ok"), 10, 0.1)


class Session:
    """An X display, the Wine prefix with a persistent wineserver, and the processes started.

    heads: a display of several X screens of these sizes joined by Xinerama (Xvfb places them
    all at (0, 0)), in a prefix of its own without a virtual desktop and with Wine's X11 driver
    taking its monitors from Xinerama (xinerama_prefix_path()): Wine then lists a display
    device, monitor and Direct3D adapter for each screen, provided no two have the same size
    (Wine takes heads of the same rectangle for one mirrored monitor). Programs of such a
    session run on the root desktop: start_saver(desktop=ROOT_DESKTOP)."""

    def __init__(self, screen: tuple[int, int] = (1024, 768),
                 heads: Optional[Sequence[tuple[int, int]]] = None):
        self.heads = tuple(tuple(h) for h in heads) if heads else None
        self.screen = self.heads[0] if self.heads else screen
        self.prefix = xinerama_prefix_path() if self.heads else prefix_path()
        self.scr = saver_path()
        self.hosts = hosts_dir()
        self.marker_value = uuid.uuid4().hex
        self.marker = f"VELLMAR_E2E_SESSION={self.marker_value}"
        keep = os.environ.get("VELLMAR_E2E_KEEP")
        self.workdir = Path(tempfile.mkdtemp(prefix="vellmar-e2e-", dir=keep or None))
        self._xvfb: Optional[subprocess.Popen] = None
        self._wineserver: Optional[subprocess.Popen] = None
        self.owns_wineserver = False
        self._runs: list[SaverRun] = []
        self._reaper: Optional[subprocess.Popen] = None
        self._counter = 0
        self.display = ""

    # Life cycle ----------------------------------------------------------------------------
    def __enter__(self) -> "Session":
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def start(self) -> None:
        for tool in ("wine", "wineserver", "xdotool", "Xvfb"):
            if not shutil.which(tool):
                raise HarnessError(f"{tool} is not installed (run scripts/setup.sh)")
        for tool in (IMPORT, CONVERT):
            if not os.path.exists(tool):
                raise HarnessError(f"{tool} is missing (ImageMagick; run scripts/setup.sh)")
        env = dict(os.environ, VELLMAR_WINEPREFIX=str(self.prefix))
        subprocess.run([str(REPO / "tests" / "harness" / "ensure-prefix.sh")]
                       + (["--xinerama"] if self.heads else []), env=env, check=True, timeout=300)
        self.display = os.environ.get("VELLMAR_DISPLAY", "")
        if not self.display:
            # Xvfb takes the first free display number itself and writes it to a pipe
            # (-displayfd): a number chosen here could be taken by another session between the
            # check and the start, and this session would then talk to that session's server.
            read_end, write_end = os.pipe()
            screens = []
            for i, (w, h) in enumerate(self.heads or (self.screen,)):
                screens += ["-screen", str(i), f"{w}x{h}x24"]
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), *screens,
                 *(["+xinerama"] if self.heads else []),
                 "-nolisten", "tcp", "+extension", "GLX"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True, pass_fds=(write_end,))
            os.close(write_end)
            number = b""
            deadline = time.monotonic() + 20
            os.set_blocking(read_end, False)
            while time.monotonic() < deadline and not number.endswith(b"\n"):
                try:
                    chunk = os.read(read_end, 16)
                except BlockingIOError:
                    chunk = None
                if chunk == b"" or self._xvfb.poll() is not None:
                    break
                number += chunk or b""
                if not chunk:
                    time.sleep(0.02)
            os.close(read_end)
            if number.strip().isdigit() and self._xvfb.poll() is None:
                self.display = f":{int(number)}"
            else:
                if self._xvfb.poll() is None:
                    self._xvfb.kill()
                self._xvfb.wait(timeout=5)
                self._xvfb = None
        if not self.display:
            raise HarnessError("could not start Xvfb on a free display")
        # A persistent server keeps each Wine start at about 0.1 s. When one already runs for
        # the prefix (tests/harness/session.sh started it), the new one exits at once and the
        # running one is left alone.
        self._wineserver = subprocess.Popen(
            ["wineserver", "-p", "-f"], env=self.env(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(0.3)
        self.owns_wineserver = self._wineserver.poll() is None
        if not self.owns_wineserver:
            self._wineserver = None
        # Boot the prefix's background processes now, so that they carry only the session's
        # marker and no run's.
        self.wine("reg", "query", r"HKCU\Software\Wine", timeout=120)
        self._start_reaper()

    def stop_runs(self) -> None:
        """Ends every program started so far (a test's tearDown)."""
        for run in list(self._runs):
            run.stop()
        self._runs.clear()

    def _start_reaper(self) -> None:
        # Cleans up after this process when it dies without close() (a test runner killed on
        # its time limit): it waits for the end of its stdin and, unless told "done" first,
        # ends the session's processes by PID.
        args = [sys.executable, str(Path(__file__).resolve()), "--reap", self.marker_value,
                str(self._xvfb.pid if self._xvfb else 0), "1" if self.owns_wineserver else "0",
                str(self.prefix)]
        env = {k: v for k, v in os.environ.items() if not k.startswith("VELLMAR_E2E_")}
        self._reaper = subprocess.Popen(args, stdin=subprocess.PIPE, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)

    def close(self) -> None:
        self.stop_runs()
        if self._reaper is not None:
            try:
                self._reaper.communicate(b"done\n", timeout=10)
            except (subprocess.TimeoutExpired, OSError):
                self._reaper.kill()
            self._reaper = None
        leftovers = pids_with_marker(self.marker)
        if self.owns_wineserver:
            subprocess.run(["wineserver", "-k"], env=self.env(), timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            kill_pids(leftovers)
            if self._wineserver is not None:
                try:
                    self._wineserver.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self._wineserver.kill()
                    self._wineserver.wait(timeout=5)
            self._wineserver = None
            self.owns_wineserver = False
        else:
            kill_pids(p for p in leftovers if not _is_wine_system(_proc_cmdline(p)))
        if self._xvfb is not None:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait(timeout=5)
            self._xvfb = None
        if not os.environ.get("VELLMAR_E2E_KEEP"):
            shutil.rmtree(self.workdir, ignore_errors=True)

    def env(self, extra: Optional[dict] = None) -> dict:
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": str(self.prefix),
            "VELLMAR_WINEPREFIX": str(self.prefix),
            "DISPLAY": self.display,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "VELLMAR_E2E_SESSION": self.marker_value,
        })
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def path(self, name: str) -> Path:
        """A file in this session's scratch folder."""
        return self.workdir / name

    # Running programs ----------------------------------------------------------------------
    def start_saver(self, *args: str, program: Optional[Path | str] = None,
                    desktop: str = "Vellmar", size: Optional[tuple[int, int]] = None,
                    env: Optional[dict] = None) -> SaverRun:
        """Starts the saver (or program) with args in the virtual desktop `desktop` (made
        size wide and high when it does not exist yet). env adds or replaces variables, e.g.
        {"WINEDEBUG": "fps"} or {"WINEDLLOVERRIDES": "d3d8="}."""
        prog = Path(program).resolve() if program else self.scr
        if not prog.exists():
            raise HarnessError(f"{prog} does not exist: build the win32 preset first "
                               "(or point VELLMAR_SCR at a build)")
        self._counter += 1
        log = self.path(f"run{self._counter}-{prog.stem}.log")
        return SaverRun(self, args, desktop, size or self.screen, prog, self.env(env), log)

    def wine(self, *args: str, timeout: float = 60.0, env: Optional[dict] = None,
             check: bool = False) -> subprocess.CompletedProcess:
        """Runs a Windows program (or a Wine builtin such as reg) to its end. Its output goes
        through files, not pipes: Wine's background processes, started by the first program of
        a fresh server, inherit the descriptors and would hold a pipe open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(["wine", *args], env=self.env(env), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, start_new_session=True)
            try:
                rc = proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(
                proc.args, rc, out.read().decode("utf-8", "replace"),
                err.read().decode("utf-8", "replace"))
        if check:
            result.check_returncode()
        return result

    def host(self, name: str) -> Path:
        exe = self.hosts / f"{name}.exe"
        if not exe.exists():
            raise HarnessError(f"{exe} does not exist: build the win32 preset first "
                               "(tests/win/hosts)")
        return exe

    # Windows-side view (winspy) ------------------------------------------------------------
    def spy(self, desktop: Optional[str], *args: str, timeout: float = 30.0) -> dict:
        """winspy's answer to args, run on the desktop (None: winspy's own)."""
        where = ["--desktop", desktop] if desktop else []
        out = self.wine(str(self.host("winspy")), *where, *args, timeout=timeout)
        text = out.stdout.strip()
        start = text.find("{")
        if start < 0:
            return {"ok": False, "error": f"no answer (rc {out.returncode}): {out.stderr[-400:]}"}
        try:
            return json.loads(text[start:])
        except json.JSONDecodeError as e:
            return {"ok": False, "error": f"bad answer: {e}: {text[:400]}"}

    def displays(self) -> dict:
        """The display devices, monitors and Direct3D adapters as a program sees them
        (winspy displays)."""
        answer = self.spy(None, "displays")
        if not answer.get("ok"):
            raise HarnessError(f"winspy displays: {answer}")
        return answer

    def list_windows(self, desktop: str = "Vellmar") -> list[dict]:
        """Top-level windows of the desktop, each with its children; [] when the desktop does
        not exist (yet, or any more)."""
        answer = self.spy(desktop, "list")
        return answer.get("windows", []) if answer.get("ok") else []

    def find_windows(self, desktop: str = "Vellmar", cls: Optional[str] = None,
                     title: Optional[str] = None, visible_only: bool = True) -> list[dict]:
        return [w for w in self.list_windows(desktop)
                if (cls is None or w["class"] == cls)
                and (title is None or w["title"] == title)
                and (w["visible"] or not visible_only)]

    def wait_window(self, desktop: str = "Vellmar", cls: Optional[str] = None,
                    title: Optional[str] = None, timeout: float = 20.0,
                    visible_only: bool = True) -> Optional[dict]:
        found = wait_until(lambda: self.find_windows(desktop, cls, title, visible_only),
                           timeout, 0.1)
        return found[0] if found else None

    def post(self, desktop: str, hwnd: int, msg: int, wparam: int = 0, lparam: int = 0) -> bool:
        return bool(self.spy(desktop, "post", str(hwnd), str(msg), str(wparam),
                             str(lparam)).get("ok"))

    def hittest(self, desktop: str, hwnd: int, x: int, y: int) -> Optional[int]:
        """The window's own answer (WM_NCHITTEST) for the screen point (x, y)."""
        answer = self.spy(desktop, "hittest", str(hwnd), str(x), str(y))
        return answer.get("hit") if answer.get("ok") else None

    def close_box(self, desktop: str, window: dict) -> Optional[tuple[int, int]]:
        """Screen point of the window's close box, found by asking the window along its caption
        row (HTCLOSE = 20); None when it has none."""
        left, top, right, _ = window["rect"]
        for dy in (8, 12, 5, 16):
            for x in range(right - 4, max(left, right - 80), -4):
                if self.hittest(desktop, window["hwnd"], x, top + dy) == 20:
                    return (x - 2, top + dy)
        return None

    def intrude(self, desktop: str = "Vellmar", seconds: float = 3.0) -> SaverRun:
        """Opens a window of another program on the desktop and activates it."""
        return self.start_saver("intrude", str(seconds), program=self.host("winspy"),
                                desktop=desktop)

    def preview_host(self, show_seconds: float = 3.0, end_seconds: float = 10.0,
                     desktop: str = "Vellmar", scr: Optional[Path] = None,
                     timeout: float = 60.0) -> list[dict]:
        """Runs previewhost (window, saver with /p <its handle>, destroy, wait) and returns its
        report, one dict per event."""
        exe = self.host("previewhost")
        run = self.start_saver(windows_path(scr or self.scr), str(show_seconds), str(end_seconds),
                               program=exe, desktop=desktop)
        run.wait_started(20)
        run.wait_exit(timeout)
        events = run.events()
        run.stop()
        return events

    def watch(self, cls: str, seconds: float = 20.0, desktop: str = "Vellmar",
              size: Optional[tuple[int, int]] = None) -> SaverRun:
        """Starts winspy's watcher for windows of class cls (it creates the desktop when it
        does not exist yet); its events() are the states the window passed through. Returns
        once it watches."""
        run = self.start_saver("watch", cls, str(seconds), program=self.host("winspy"),
                               desktop=desktop, size=size)
        if not wait_until(lambda: any(e.get("event") == "watching" for e in run.events()), 20):
            raise HarnessError("winspy watch did not start")
        return run

    # X side: screenshots and input ---------------------------------------------------------
    def _xdotool(self, *args: str, timeout: float = 20.0) -> subprocess.CompletedProcess:
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                              timeout=timeout)

    def desktop_xid(self, desktop: str = "Vellmar", timeout: float = 10.0) -> str:
        """X window id of the Wine desktop window named desktop."""
        def find():
            out = self._xdotool("search", "--name", f"^{re.escape(desktop)} - Wine desktop$")
            ids = out.stdout.split()
            return ids[0] if ids else None
        xid = wait_until(find, timeout, 0.1)
        if not xid:
            raise HarnessError(f"no Wine desktop window '{desktop}' on {self.display}")
        return xid

    def desktop_size(self, desktop: str = "Vellmar") -> tuple[int, int]:
        """Size of the Wine desktop window; a full-screen device's display mode changes it."""
        out = self._xdotool("getwindowgeometry", self.desktop_xid(desktop)).stdout
        m = re.search(r"Geometry:\s*(\d+)x(\d+)", out)
        if not m:
            raise HarnessError(f"no geometry for desktop {desktop}: {out}")
        return int(m.group(1)), int(m.group(2))

    def focus(self, desktop: str = "Vellmar") -> str:
        """Gives the desktop window the X input focus (no window manager runs on Xvfb)."""
        xid = self.desktop_xid(desktop)
        self._xdotool("windowfocus", "--sync", xid)
        return xid

    def key(self, *keys: str, desktop: str = "Vellmar") -> None:
        self.focus(desktop)
        self._xdotool("key", "--clearmodifiers", *keys)

    def click(self, x: int, y: int, button: int = 1, desktop: str = "Vellmar") -> None:
        """Clicks at (x, y) of the desktop."""
        xid = self.focus(desktop)
        self._xdotool("mousemove", "--window", xid, "--sync", str(x), str(y))
        self._xdotool("click", str(button))

    def move_to(self, x: int, y: int, desktop: str = "Vellmar") -> None:
        xid = self.desktop_xid(desktop)
        self._xdotool("mousemove", "--window", xid, "--sync", str(x), str(y))

    def move_relative(self, dx: int, dy: int, times: int = 1, pause: float = 0.05) -> None:
        """times relative pointer moves, each followed by a pause so that every one arrives
        as a message of its own."""
        for _ in range(times):
            self._xdotool("mousemove_relative", "--sync", "--", str(dx), str(dy))
            time.sleep(pause)

    def screenshot(self, name: str = "shot.png") -> Path:
        """The whole X screen as PNG in the session's scratch folder."""
        out = self.path(name)
        subprocess.run([IMPORT, "-display", self.display, "-window", "root", str(out)],
                       env=self.env(), check=True, timeout=30, capture_output=True)
        return out

    # Registry ------------------------------------------------------------------------------
    def reg_set(self, name: str, value, kind: str = "REG_DWORD", key: str = REG_KEY) -> None:
        out = self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f")
        if out.returncode != 0:
            raise HarnessError(f"reg add {name}: {out.stdout}{out.stderr}")

    def reg_query(self, name: str, key: str = REG_KEY) -> Optional[str]:
        """The value as `reg query` prints it (0x... for numbers), or None when absent."""
        out = self.wine("reg", "query", key, "/v", name)
        if out.returncode != 0:
            return None
        for line in out.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[2].strip() if len(parts) > 2 else ""
        return None

    def reg_delete(self, name: Optional[str] = None, key: str = REG_KEY) -> None:
        """Deletes one value, or with no name the whole key (absent is fine)."""
        args = ["reg", "delete", key] + (["/v", name] if name else []) + ["/f"]
        self.wine(*args)

    def reg_settings(self, values: dict, key: str = REG_KEY) -> None:
        """Starts from an empty program key holding exactly these REG_DWORD values."""
        self.reg_delete(key=key)
        for k, v in values.items():
            self.reg_set(k, v, key=key)

    # Audio ---------------------------------------------------------------------------------
    def alsa_env(self, capture: Path) -> dict:
        """Environment that sends every sample played through ALSA to the file capture."""
        return {"ALSA_CONFIG_PATH": str(REPO / "tests" / "data" / "alsa" / "asound.conf"),
                "VELLMAR_ALSA_CAPTURE": str(capture)}


def _reap(marker_value: str, xvfb_pid: int, owns_wineserver: bool, prefix: str) -> int:
    told = sys.stdin.read()
    if "done" in told:
        return 0
    marker = f"VELLMAR_E2E_SESSION={marker_value}"
    leftovers = pids_with_marker(marker)
    if owns_wineserver:
        env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["wineserver", "-k"], env=env, timeout=30, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        kill_pids(leftovers)
    else:
        kill_pids(p for p in leftovers if not _is_wine_system(_proc_cmdline(p)))
    if xvfb_pid:
        kill_pids([xvfb_pid])
    return 0


class TimedResult(unittest.TextTestResult):
    """unittest's verbose result that also prints each test's time, and the time of the class
    and module fixtures before a class's first test (set-up of the class, of the module, and
    the end of the class before), which a fixture that runs the saver once for its class
    spends; keeps them in .times as (seconds, what) pairs."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.times: list[tuple[float, str]] = []
        self._last = time.monotonic()
        self._class = None
        self._started = self._last

    def startTest(self, test):
        now = time.monotonic()
        cls = type(test)
        if cls is not self._class:
            gap = now - self._last
            if gap >= 0.5:
                what = f"{cls.__module__}.{cls.__name__} (fixtures)"
                self.times.append((gap, what))
                self.stream.writeln(f"time {gap:7.1f} s  {what}")
            self._class = cls
        self._started = now
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self._last = time.monotonic()
        took = self._last - self._started
        self.times.append((took, test.id()))
        self.stream.writeln(f"time {took:7.1f} s  {test.id()}")
        self.stream.flush()


class _Tee:
    def __init__(self, *streams):
        self.streams = streams

    def write(self, text):
        for s in self.streams:
            s.write(text)
        return len(text)

    def flush(self):
        for s in self.streams:
            s.flush()


def run_module(name: str) -> int:
    """Runs the test module name verbosely (as `python3 -m unittest -v name` does), printing
    each test's time and then the module's slowest; with VELLMAR_TEST_TIMES naming a file,
    appends each time to it ("seconds<TAB>e2e.<arch>.<test id>") for the run's summary; with
    VELLMAR_TEST_LOGS naming a folder, keeps a copy of the output there."""
    logs = os.environ.get("VELLMAR_TEST_LOGS")
    if logs:
        # A copy of what the module prints (CTest shows it only when the module fails), for
        # the notes of tests that passed.
        Path(logs).mkdir(parents=True, exist_ok=True)
        sys.stdout = _Tee(sys.stdout, open(Path(logs) / f"e2e.{saver_arch()}.{name}.log", "w",
                                           encoding="utf-8"))
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=TimedResult)
    result = runner.run(suite)
    times = sorted(result.times, reverse=True)
    print(f"slowest of {name} ({saver_arch()}):")
    for took, what in times[:5]:
        print(f"  {took:7.1f} s  {what}")
    sys.stdout.flush()
    out = os.environ.get("VELLMAR_TEST_TIMES")
    if out:
        with open(out, "a", encoding="utf-8") as f:
            f.write("".join(f"{took:.2f}\te2e.{saver_arch()}.{what}\n" for took, what in times))
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__" and len(sys.argv) == 6 and sys.argv[1] == "--reap":
    sys.exit(_reap(sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5]))

if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "--run":
    sys.exit(run_module(sys.argv[2]))


# Test modules -----------------------------------------------------------------------------
class SaverTestCase(unittest.TestCase):
    """Base of the end-to-end tests: one Session per test module (start_module_session in its
    setUpModule, end_module_session in its tearDownModule); each test starts from the settings
    of its class (`settings`, registry values under the program's key) and ends every program
    it started."""

    session: Optional[Session] = None
    settings: dict = {}

    def setUp(self):
        self.s = SaverTestCase.session
        self.assertIsNotNone(self.s, "the module did not start a session")
        self.s.reg_settings(self.settings)

    def tearDown(self):
        self.s.stop_runs()


def start_module_session(screen: tuple[int, int] = (1024, 768),
                         heads: Optional[Sequence[tuple[int, int]]] = None) -> Session:
    session = Session(screen=screen, heads=heads)
    session.__enter__()
    SaverTestCase.session = session
    return session


def end_module_session() -> None:
    if SaverTestCase.session is not None:
        SaverTestCase.session.close()
        SaverTestCase.session = None
