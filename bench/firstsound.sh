#!/usr/bin/env bash
# The start of a saver with music, as a user sees and hears it: the time from the start of
# the program to its first picture (the timed trace's "First picture shown" line), to its
# first sound stream at the sound server (a new sink input on a private PulseAudio null sink)
# and to the first samples above silence on that sink's monitor. The monitor hears a stream
# only after the stream's buffer and the sink's latency (Qt's player: about 0.25 + 0.2 s
# here), and the null sink hands it samples in blocks, so "heard" moves little and unevenly
# with the start of the stream: the sink input is the measure of the saver's own start.
# Runs the saver on its own virtual display each time and prints every run and the medians,
# with the load average, and on several monitors the time to the last further screen's
# first paint. Given several savers (say a build before and after a change), it
# runs them in turn, so that each sees the same load, and gives each its medians.
#
#   bench/firstsound.sh [runs of each, default 5] [saver... default build-cc/demo/lumivane-demo.scr]
# Environment: FIRSTSOUND_DISPLAY (default :39); FIRSTSOUND_MONITORS, a count of 1920 x 1080
# monitors side by side on a dummy X server (/work/shared/tools/xmultihead or XMULTIHEAD)
# in place of the one of Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift || true
savers=()
for saver in "${@:-build-cc/demo/lumivane-demo.scr}"; do savers+=("$(realpath "$saver")"); done
display=${FIRSTSOUND_DISPLAY:-:39}
command -v pulseaudio >/dev/null || { echo "firstsound: needs pulseaudio" >&2; exit 1; }
work=$(mktemp -d /tmp/lumivane-firstsound.XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  scripts/sound-server.sh stop "$work/pulse" || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${FIRSTSOUND_MONITORS:-}" ]; then
  monitors=()
  for _ in $(seq "$FIRSTSOUND_MONITORS"); do monitors+=(1920x1080); done
  line=$("${XMULTIHEAD:-/work/shared/tools/xmultihead}" "$display" "${monitors[@]}")
  xvfb=${line##*PID=}
else
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
fi
eval "$(scripts/sound-server.sh start "$work/pulse")"
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY=$display PULSE_SERVER LUMIVANE_TEMP_DIR=$work/tmp LUMIVANE_REGISTRY=$work/user.reg
python3 - "$runs" "$work" "${savers[@]}" <<'PY'
import os, statistics, struct, subprocess, sys, threading, time

runs, work, savers = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
results = {saver: [] for saver in savers}
letter = lambda number: "abcdefgh"[number] + " " if len(savers) > 1 else ""


def watch_streams(events, found):
    for line in events.stdout:
        if b"'new' on sink-input" in line and not found:
            found.append(time.monotonic())


def run_once(saver, log):
    """Milliseconds from the start to the first picture, the first stream and the first sound."""
    events = subprocess.Popen(["pactl", "subscribe"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    found = []
    threading.Thread(target=watch_streams, args=(events, found), daemon=True).start()
    rec = subprocess.Popen(["parec", "-d", "lumivane_null.monitor", "--raw", "--format=s16le",
                            "--channels=1", "--rate=8000", "--latency-msec=5"], stdout=subprocess.PIPE)
    time.sleep(0.7)
    with open(log, "w") as trace:
        start = time.monotonic()
        player = subprocess.Popen([saver, "/s"], stdout=subprocess.DEVNULL, stderr=trace,
                                  env=dict(os.environ, LUMIVANE_TRACE="time"))
        heard = None
        while time.monotonic() - start < 10:
            chunk = rec.stdout.read(80)
            samples = struct.unpack("<%dh" % (len(chunk) // 2), chunk[: len(chunk) // 2 * 2])
            if samples and max(abs(s) for s in samples) > 300:
                heard = (time.monotonic() - start) * 1000
                break
        time.sleep(0.5)
        player.terminate()
        player.wait()
    for process in (rec, events):
        process.terminate()
        process.wait()
    stream = (found[0] - start) * 1000 if found else None
    shown = last = None
    for line in open(log, errors="replace"):
        if "First picture shown" in line and shown is None:
            shown = float(line.split()[0])
        if "Further screen painted" in line:
            last = float(line.split()[0])
    return shown, stream, heard, last


def text(value):
    return "%.0f" % value if value is not None else "-"


def median(values):
    values = [v for v in values if v is not None]
    return "%.0f" % statistics.median(values) if values else "-"


for run in range(runs):
    for number, saver in enumerate(savers):
        result = run_once(saver, os.path.join(work, "trace.txt"))
        results[saver].append(result)
        print("%srun %d: first picture %s ms, sound stream %s ms, heard %s ms, last further screen %s ms" % (
            letter(number), run + 1, *map(text, result)), flush=True)
        time.sleep(0.5)

print("medians of %d runs, ms (load average %s):" % (runs, " ".join(open("/proc/loadavg").read().split()[:3])))
print("  %-48s %14s %13s %6s %18s %14s" % ("saver", "first picture", "sound stream", "heard", "picture to stream",
                                           "last screen"))
for number, saver in enumerate(savers):
    rows = results[saver]
    gaps = [s - p for p, s, _, _ in rows if p is not None and s is not None]
    name = (letter(number) + saver)[-48:]
    print("  %-48s %14s %13s %6s %18s %14s" % (name, median([r[0] for r in rows]), median([r[1] for r in rows]),
                                               median([r[2] for r in rows]), median(gaps),
                                               median([r[3] for r in rows])))
PY
