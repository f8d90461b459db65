#!/usr/bin/env bash
# What the saver costs the machine under Wine: processor time (user + system) per second of the
# saver's own process and its frame rate, at 1024x768 with the shipped defaults, for FrameLimit
# 0 (no limit), 60 and 30, and with the display reported off (the default limit; powernotify
# hands the saver the system's "display off"); the same for the shell's empty frame
# (shellframe.exe). Each case runs VELLMAR_POWER_SECONDS (10) seconds after its first frame
# report. No sound device (ALSA with no PCM): the figures are the drawing's, not a sound card's.
# Figures only; nothing passes or fails.
# The saver is build/win32/Vellmar.scr unless VELLMAR_SCR names another.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds="${VELLMAR_POWER_SECONDS:-10}"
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


def cpu_seconds(pid):
    """User + system time of a process so far, in seconds (fields 14 and 15 of its stat)."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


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
    t0, c0 = time.monotonic(), cpu_seconds(pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_seconds(pid)
    rates = [r for r in run.fps()[first:] if r > 0]
    s.stop_runs()
    if c0 is None or c1 is None:
        return None, None
    share = 100.0 * (c1 - c0) / (t1 - t0)
    return share, (h.median(rates) if rates else 0.0)


def fmt(share, fps):
    if share is None:
        return "no run"
    return f"{share:6.1f} % of one processor, {fps:6.1f} fps"


with h.Session(screen=SIZE) as s:
    cases = [("no limit", 0, False), ("FrameLimit 60", 60, False), ("FrameLimit 30", 30, False),
             ("display off (default limit)", None, True)]
    programs = [("scene", scr)] + ([("empty frame", shellframe)] if shellframe.exists() else [])
    n = 0
    for what, program in programs:
        results = {}
        for label, limit, dark in cases:
            n += 1
            results[label] = measure(s, program, limit, dark, n)
            print(f"power {what} {SIZE[0]}x{SIZE[1]} {label:28s}: {fmt(*results[label])}", flush=True)
        at60, at30 = results["FrameLimit 60"][0], results["FrameLimit 30"][0]
        if at60 and at30 is not None:
            print(f"power {what}: 30 fps costs {at30 / at60:.2f} of 60 fps", flush=True)
PY
