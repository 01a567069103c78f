#!/usr/bin/env bash
# Measures the media path of a built saver beside common desktop players, on the same
# machine in the same run:
#   - the delay from the saver's start to the first sound at the sound server, beside
#     `ffplay -nodisp` starting the same melody;
#   - the CPU a 1080p video item takes while it plays full screen, beside `gst-play-1.0` and
#     `ffplay` playing the same clip.
# Needs an X display (DISPLAY), a sound server (PULSE_SERVER, see scripts/sound-server.sh),
# ffmpeg, ffplay, gst-play-1.0 and a build in build/ (or BUILD=...).
# Usage: bench/media.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
work=$(realpath -m "${1:-/tmp/lumivane-media-bench}")
mkdir -p "$work"
export LUMIVANE_TEMP_DIR=$work/tmp LUMIVANE_REGISTRY=$work/user.reg

# Seconds from now until the sound server's monitor hears something, for the command given.
first_sound() {
  python3 - "$@" <<'PY'
import struct, subprocess, sys, time
rec = subprocess.Popen(["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", "--channels=1",
                        "--rate=8000", "--latency-msec=10"], stdout=subprocess.PIPE)
time.sleep(0.5)
start = time.monotonic()
player = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
heard = None
while time.monotonic() - start < 20:
    chunk = rec.stdout.read(160)
    samples = struct.unpack("<%dh" % (len(chunk) // 2), chunk[: len(chunk) // 2 * 2])
    if samples and max(abs(s) for s in samples) > 1000:
        heard = time.monotonic() - start
        break
player.terminate(); player.wait(); rec.terminate()
print("%.0f ms" % (heard * 1000) if heard is not None else "no sound")
PY
}

# CPU use (percent of one core) of a command over `seconds`, after a second to settle.
cpu_of() {
  local seconds=$1
  shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  local ticks=$(getconf CLK_TCK)
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(( (after - before) * 100 / ticks / seconds ))%"
}

melody=$build/demo/content/tune.wav
clip=$work/clip1080.mp4
[ -f "$clip" ] || ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=30 \
  -f lavfi -i sine=frequency=500:duration=30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 6M \
  -c:a aac -shortest "$clip"
cat >"$work/video.json" <<JSON
{"trailer": {"Seconds": 5, "ExitKeyboard": 1, "ExitESC": 1, "Stretch": 1},
 "texts": {"SaverName": "Media Bench"},
 "items": [{"file": "$clip"}]}
JSON
"$build/bin/lumivane-pack" build "$work/video.json" -o "$work/video.scr" --engine "$build/bin/lumivane" >/dev/null

echo "Start to first sound"
for run in 1 2 3; do
  echo "  demo saver: $(first_sound "$build/demo/lumivane-demo.scr" /s)    ffplay -nodisp: $(first_sound ffplay -nodisp -autoexit "$melody")"
done
echo "CPU while a 1080p H.264 clip plays full screen (10 s)"
echo "  saver:        $(cpu_of 10 "$work/video.scr" /s)"
echo "  gst-play-1.0: $(cpu_of 10 gst-play-1.0 "$clip")"
echo "  ffplay:       $(cpu_of 10 ffplay -autoexit -fs "$clip")"
