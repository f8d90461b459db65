#!/usr/bin/env bash
# What the saver costs the machine under Wine: processor time (user + system) per second of the
# saver's own process and its frame rate, at 1024x768 with the shipped defaults, for FrameLimit
# 0 (no limit), 60 and 30, and with the display reported off (the default limit; powernotify
# hands the saver the system's "display off"); the same for the shell's empty frame
# (shellframe.exe). Each case runs VELLMAR_POWER_SECONDS (15) seconds after its first frame
# report (the scene's cost changes from shot to shot). No sound device (ALSA with no PCM): the
# figures are the drawing's, not a sound card's.
# Wine's Direct3D hands the drawing to a command-stream thread that spins between frames (about
# three quarters of a processor whatever the rate); its share is printed beside each figure,
# and every case is measured a second time with that thread off (HKCU\Software\Wine\Direct3D
# csmt = 0, removed again afterwards), which is what the saver's own drawing costs here.
# Figures only; nothing passes or fails.
# The saver is build/win32/Vellmar.scr unless VELLMAR_SCR names another.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds="${VELLMAR_POWER_SECONDS:-15}"
scr="${VELLMAR_SCR:-$here/build/win32/Vellmar.scr}"
shellframe="$(dirname "$scr")/tests/win/scene/shellframe.exe"
PYTHONDONTWRITEBYTECODE=1 exec python3 - "$here/tests/e2e" "$seconds" "$scr" "$shellframe" <<'PY'
import os, sys, time
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import vellmar_harness as h

seconds, scr, shellframe = float(sys.argv[2]), Path(sys.argv[3]), Path(sys.argv[4])
TICKS = os.sysconf("SC_CLK_TCK")
NO_SOUND = str(h.REPO / "tests" / "data" / "alsa" / "no-device.conf")
SIZE = (1024, 768)


D3D_KEY = r"HKCU\Software\Wine\Direct3D"


def stat_seconds(path):
    """User + system time in a stat file so far, in seconds (fields 14 and 15), with the name."""
    try:
        text = Path(path).read_text()
    except OSError:
        return None, None
    fields = text[text.rindex(")") + 2:].split()
    return text[text.index("(") + 1:text.rindex(")")], (int(fields[11]) + int(fields[12])) / TICKS


def cpu_seconds(pid):
    """The process's time so far, and the part of it spent by Wine's command-stream thread."""
    total = stat_seconds(f"/proc/{pid}/stat")[1]
    stream = 0.0
    for task in Path(f"/proc/{pid}/task").glob("*"):
        name, spent = stat_seconds(task / "stat")
        if name == "wined3d_cs" and spent is not None:
            stream += spent
    return total, stream


def measure(s, program, limit, dark, index):
    """Processor share (per cent of one processor) and median frame rate of one run."""
    s.reg_settings({} if limit is None else {"FrameLimit": limit})
    desktop = f"Power{index}"
    run = s.start_saver("/s", program=program, desktop=desktop, size=SIZE,
                        env={"WINEDEBUG": "fps", "ALSA_CONFIG_PATH": NO_SOUND})
    if not h.wait_until(lambda: [r for r in run.fps() if r > 0], 40, 0.2):
        s.stop_runs()
        return None, None
    time.sleep(2.0)  # past the loading and the first second
    if dark:
        out = s.wine(str(s.host("powernotify")), "--desktop", desktop, "KV D3D SS", "display", "0",
                     timeout=30)
        if '"ok": true' not in out.stdout:
            print(f"power: display off not delivered: {out.stdout.strip()} {out.stderr[-200:]}")
        time.sleep(2.0)
    pid = run.program_pid()
    first = len(run.fps())
    t0, (c0, cs0) = time.monotonic(), cpu_seconds(pid)
    time.sleep(seconds)
    t1, (c1, cs1) = time.monotonic(), cpu_seconds(pid)
    rates = [r for r in run.fps()[first:] if r > 0]
    s.stop_runs()
    if c0 is None or c1 is None:
        return None, None, None
    share = 100.0 * (c1 - c0) / (t1 - t0)
    stream = 100.0 * (cs1 - cs0) / (t1 - t0)
    return share, (h.median(rates) if rates else 0.0), stream


def fmt(share, fps, stream):
    if share is None:
        return "no run"
    return f"{share:6.1f} % of one processor ({stream:5.1f} % Wine's command stream), {fps:6.1f} fps"


with h.Session(screen=SIZE) as s:
    cases = [("no limit", 0, False), ("FrameLimit 60", 60, False), ("FrameLimit 30", 30, False),
             ("display off (default limit)", None, True)]
    programs = [("scene", scr)] + ([("empty frame", shellframe)] if shellframe.exists() else [])
    n = 0
    for stream_label, csmt in (("command stream on", None), ("command stream off", 0)):
        if csmt is not None:
            s.reg_set("csmt", csmt, key=D3D_KEY)
        try:
            for what, program in programs:
                results = {}
                for label, limit, dark in cases:
                    n += 1
                    results[label] = measure(s, program, limit, dark, n)
                    print(f"power {what} {SIZE[0]}x{SIZE[1]} {stream_label}, {label:28s}: "
                          f"{fmt(*results[label])}", flush=True)
                at60, at30 = results["FrameLimit 60"][0], results["FrameLimit 30"][0]
                if at60 and at30 is not None:
                    print(f"power {what} {stream_label}: 30 fps costs {at30 / at60:.2f} of 60 fps",
                          flush=True)
        finally:
            if csmt is not None:
                s.reg_delete("csmt", key=D3D_KEY)
PY
