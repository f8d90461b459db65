"""Soak run (make soak SOAK_MINUTES=30): the saver full screen at the highest detail with every
effect for the given time. Prints frames per second, resident memory (with its slope after
the first minute), handle and GUI object counts and the number of Wine `err:` lines over time,
then ends the saver with a key (and says how long that took), lists temporary files it left,
and writes a plot of the rates and the memory as build/soak/soak.png. Figures only: it fails
only when the saver could not be started or did not end."""

import argparse
import json
import struct
import sys
import time
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
import vellmar_harness as h  # noqa: E402

SAVER_CLASS = "KV D3D SS"
# Every effect, and no frame-rate limit: the soak draws as fast as it can.
SETTINGS = {"GrLevel": 3, "UEFF": 2, "SFRender": 2, "Music": 2, "MusicVolume": 50, "ShowFPS": 2,
            "ShowTime": 2, "UseDesktopSettings": 2, "ExitOnMouseMove": 1, "FrameLimit": 0}


def rss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def fd_count(pid):
    """Open Linux descriptors of the process (Wine keeps files, sockets and mappings there)."""
    try:
        return len(list(Path(f"/proc/{pid}/fd").iterdir()))
    except OSError:
        return None


def slope_mb_per_10min(samples):
    """Least-squares slope of (minutes, MB) pairs, in MB per 10 minutes."""
    if len(samples) < 2:
        return 0.0
    n = len(samples)
    mx = sum(t for t, _ in samples) / n
    my = sum(m for _, m in samples) / n
    den = sum((t - mx) ** 2 for t, _ in samples)
    return 10.0 * sum((t - mx) * (m - my) for t, m in samples) / den if den else 0.0


def temp_files(prefix):
    dirs = [prefix / "drive_c" / "windows" / "temp"] + list((prefix / "drive_c" / "users").glob("*/Temp"))
    return {p for d in dirs if d.is_dir() for p in d.rglob("*") if p.is_file()}


# 3 x 5 glyphs for the plot's labels, rows top to bottom, bits left to right.
GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001001001",
    "8": "111101111101111", "9": "111101111001111", ".": "000000000000010", " ": "000000000000000",
    "-": "000000111000000", "A": "010101111101101", "B": "110101110101110", "E": "111100110100111",
    "F": "111100110100100", "I": "111010010010111", "M": "101111111101101", "N": "110101101101101",
    "P": "110101110100100", "R": "110101110101101", "S": "111100111001111", "T": "111010010010010",
    "L": "100100100100111", "X": "101101010101101", "O": "111101101101111", "/": "001001010100100",
}


def write_plot(path, series, width=900, height=520):
    """A small PNG line chart: one panel per series (name, [(t, value)], colour), stacked."""
    img = [[(255, 255, 255)] * width for _ in range(height)]
    panels = len(series)
    ph = height // max(1, panels)
    tmax = max((t for _, pts, _ in series for t, _ in pts), default=1.0) or 1.0

    def put(x, y, c):
        if 0 <= x < width and 0 <= y < height:
            img[y][x] = c

    def text(x, y, words, c=(0, 0, 0), scale=2):
        for ch in words.upper():
            bits = GLYPHS.get(ch, GLYPHS[" "])
            for i, b in enumerate(bits):
                if b == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            put(x + (i % 3) * scale + dx, y + (i // 3) * scale + dy, c)
            x += 4 * scale

    def line(x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    for k, (name, pts, colour) in enumerate(series):
        top, bottom, left, right = k * ph + 24, (k + 1) * ph - 12, 40, width - 10
        line(left, bottom, right, bottom, (0, 0, 0))
        line(left, top, left, bottom, (0, 0, 0))
        values = [v for _, v in pts if v is not None]
        if not values:
            continue
        lo, hi = 0.0, max(values) * 1.1 or 1.0
        text(left, top - 16, f"{name}  MIN {min(values):.1f}  MAX {max(values):.1f}  TOP OF PANEL {hi:.1f}", colour)
        text(right - 40, bottom + 2, f"{tmax:.0f} S", (0, 0, 0), 1)
        for g in range(1, 5):  # grid at quarters of the range
            y = round(bottom - (bottom - top) * g / 4)
            for x in range(left, right, 4):
                put(x, y, (200, 200, 200))
        prev = None
        for t, v in pts:
            if v is None:
                continue
            x = round(left + (right - left) * t / tmax)
            y = round(bottom - (bottom - top) * (v - lo) / (hi - lo))
            if prev:
                line(prev[0], prev[1], x, y, colour)
            prev = (x, y)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in img)
    chunk = lambda tag, data: struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=30.0)
    ap.add_argument("--interval", type=float, default=10.0, help="seconds between samples")
    ap.add_argument("--out", default=str(h.REPO / "build" / "soak"))
    args = ap.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)

    with h.Session(screen=(1024, 768)) as s:
        s.reg_settings(SETTINGS)
        before = temp_files(h.prefix_path())
        run = s.start_saver("/s", env={"WINEDEBUG": "fps"})
        if run.wait_window(cls=SAVER_CLASS, timeout=60) is None:
            print("soak: the saver did not start\n" + run.output()[-3000:])
            return 2
        start = time.monotonic()
        duration = args.minutes * 60.0
        rows = []
        print(f"soak: {args.minutes:g} minutes, detail 3, every effect, samples every {args.interval:g} s")
        print(f"{'time s':>7} {'fps':>7} {'RSS MB':>8} {'fds':>5} {'handles':>8} {'GDI':>5} {'USER':>5} {'err:':>5}")
        seen_rates = 0
        while True:
            time.sleep(args.interval)
            t = time.monotonic() - start
            if not run.running():
                print(f"soak: the saver ended by itself after {t:.0f} s\n" + run.output()[-3000:])
                return 1
            rates = run.fps()
            fresh = rates[seen_rates:]
            seen_rates = len(rates)
            fps = sum(fresh) / len(fresh) if fresh else None
            pid = run.program_pid()
            rss = rss_kb(pid) if pid else None
            stat = {}
            try:
                answer = s.wine(str(s.host("procstat")), run.program.name, timeout=20).stdout
                procs = json.loads(answer[answer.find("{"):]).get("processes", [])
                stat = procs[0] if procs else {}
            except Exception:  # a missing helper or a slow answer only costs this sample
                stat = {}
            errs = sum(1 for line in run.output().splitlines() if "err:" in line)
            row = {"t": t, "fps": fps, "rss_mb": rss / 1024 if rss else None, "fds": fd_count(pid) if pid else None,
                   "handles": stat.get("handles"),
                   "gdi": stat.get("gdi"), "user": stat.get("user"), "err": errs}
            rows.append(row)
            fmt = lambda v, f: (f % v) if v is not None else "-"
            print(f"{t:7.0f} {fmt(fps, '%7.1f')} {fmt(row['rss_mb'], '%8.1f')} {fmt(row['fds'], '%5d')} "
                  f"{fmt(row['handles'], '%8d')} "
                  f"{fmt(row['gdi'], '%5d')} {fmt(row['user'], '%5d')} {errs:5d}", flush=True)
            if t >= duration:
                break

        s.focus()
        pressed = time.monotonic()
        s.key("space")
        ended = run.wait_exit(10.0)
        took = time.monotonic() - pressed
        after = temp_files(h.prefix_path())
        output = run.output()
        (out / "saver.log").write_text(output)

    settled = [(r["t"] / 60.0, r["rss_mb"]) for r in rows if r["t"] >= 60.0 and r["rss_mb"] is not None]
    fps_all = [r["fps"] for r in rows if r["fps"] is not None]
    err_lines = [line for line in output.splitlines() if "err:" in line]
    print("soak summary:")
    if fps_all:
        print(f"  fps: mean {sum(fps_all) / len(fps_all):.1f}, min {min(fps_all):.1f}, max {max(fps_all):.1f}")
    if settled:
        print(f"  resident memory after the first minute: {settled[0][1]:.1f} -> {settled[-1][1]:.1f} MB, "
              f"slope {slope_mb_per_10min(settled):+.2f} MB per 10 minutes")
    handles = [r["handles"] for r in rows if r["handles"] is not None]
    gdi = [r["gdi"] for r in rows if r["gdi"] is not None]
    fds = [r["fds"] for r in rows if r["fds"] is not None]
    if fds:
        print(f"  Linux descriptors of the saver: {fds[0]} -> {fds[-1]} (max {max(fds)})")
    if handles and max(handles + gdi) > 0:
        print(f"  handles: {handles[0]} -> {handles[-1]} (max {max(handles)}); GDI objects: "
              f"{gdi[0] if gdi else '-'} -> {gdi[-1] if gdi else '-'}")
    elif handles:
        print("  handles and GDI objects: Wine reports 0 for another process (the descriptors above stand in)")
    print(f"  err: lines: {len(err_lines)}")
    for line in err_lines[:10]:
        print("    " + line[:200])
    print(f"  ended on a key: {'yes' if ended else 'NO'}, after {took:.2f} s")
    new = sorted(str(p) for p in after - before)
    print(f"  temporary files left: {len(new)}")
    for p in new[:10]:
        print("    " + p)
    plot = out / "soak.png"
    write_plot(plot, [("FPS", [(r["t"], r["fps"]) for r in rows], (20, 90, 200)),
                      ("RSS MB", [(r["t"], r["rss_mb"]) for r in rows], (200, 60, 20))])
    (out / "soak.json").write_text(json.dumps(rows, indent=1))
    print(f"  plot: {plot} (top: frames per second, bottom: resident MB, over {rows[-1]['t']:.0f} s)")
    return 0 if ended else 1


if __name__ == "__main__":
    sys.exit(main())
