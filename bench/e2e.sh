#!/usr/bin/env bash
# The real saver under a virtual display, as a user runs it: eight 4000 x 3000 JPEG photos,
# each shown 5 s in fit mode, changing with a 2 s crossfade, on one 1920 x 1080 monitor
# (Xvfb) and on several (a dummy X server, /work/shared/tools/xmultihead or XMULTIHEAD, with
# E2E_MONITORS 1920 x 1080 monitors side by side, each count in turn), and feh showing the
# same photos full screen when it is installed. Prints one table of
# medians over the runs:
#   first picture  start of the program to the photo at the centre of the first monitor
#   fps            frames delivered in the busiest second of the transition (the centre
#                  pixel's changes; a crossfade changes it every frame)
#   CPU            CPU milliseconds per second while a still photo shows (seconds 2 to 5)
#   peak, steady   peak resident memory, and the largest resident memory in seconds 9 to
#                  11, while the second photo stands still between its transition and the
#                  next one (that transition begins 12 s after the first picture, which a
#                  quick start brings into second 12)
#
#   bench/e2e.sh [build dir, default build-cc] [runs, default 3]
# Environment: E2E_DISPLAY (default :38), E2E_MULTI_DISPLAY (default :48), E2E_SECONDS (14),
# E2E_MONITORS (monitor counts of the dummy server, default "3"; e.g. "3 5").
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-cc}
runs=${2:-3}
display1=${E2E_DISPLAY:-:38}
display3=${E2E_MULTI_DISPLAY:-:48}
seconds=${E2E_SECONDS:-14}
monitor_counts=${E2E_MONITORS:-3}
multihead=${XMULTIHEAD:-/work/shared/tools/xmultihead}
probe=$build/bin/lumivane-bench-screenprobe
work=$(mktemp -d /tmp/lumivane-e2e.XXXXXX)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ninja -C "$build" lumivane lumivane-pack lumivane-bench-screenprobe >/dev/null

# Eight photo-like pictures: a different gradient each, shapes and fine grain. They take a
# while to make, so they are kept between runs.
photos=${E2E_PHOTOS:-/tmp/lumivane-e2e-photos}
mkdir -p "$photos"
ln -s "$photos" "$work/photos"
colours=(205080-e0c070 802010-f0e0a0 103020-a0e080 402060-f0a0c0 604020-80c0f0 202020-f0f0f0 103050-f0d060 501030-60f0e0)
items=""
for i in "${!colours[@]}"; do
  from=${colours[$i]%-*}
  to=${colours[$i]#*-}
  [ -s "$photos/photo$i.jpg" ] || convert -size 4000x3000 "gradient:#$from-#$to" -fill "#$to" -draw "circle $((600 + i * 300)),1500 $((1400 + i * 300)),1900" \
    -attenuate 0.4 +noise Gaussian -quality 90 "$photos/photo$i.jpg"
  items+="${items:+,}{\"file\": \"photos/photo$i.jpg\", \"SizeMode\": 0}"
done
cat >"$work/saver.json" <<EOF
{
  "trailer": {"Seconds": 5, "DisplayOrder": 0, "EffectSpeed": 7, "ExitMouseMove": false,
              "ExitMouseButton": true, "ExitKeyboard": true, "BackgroundColor": 0, "BackgroundColor2": 0},
  "texts": {"SaverName": "Benchmark", "Effects": "\u0073"},
  "items": [$items]
}
EOF
"$build/bin/lumivane-pack" build "$work/saver.json" -o "$work/saver.scr" --engine "$build/bin/lumivane" >/dev/null

start_servers() {
  Xvfb "$display1" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  servers+=($!)
  sleep 2
}

# The dummy server with $1 monitors of 1920 x 1080; its pid in multihead_pid.
multihead_pid=""
start_multihead() {
  local line monitors=()
  for _ in $(seq "$1"); do monitors+=(1920x1080); done
  line=$("$multihead" "$display3" "${monitors[@]}")
  multihead_pid=${line##*PID=}
  servers+=("$multihead_pid")
  sleep 2
}
stop_multihead() {
  kill "$multihead_pid" 2>/dev/null || true
  while kill -0 "$multihead_pid" 2>/dev/null; do sleep 0.2; done
}

# One run: prints "first fps cpu peak steady" (ms, frames/s, ms/s, MB, MB).
measure() {
  local display=$1 transition=$2
  shift 2
  rm -rf "$work/state" && mkdir -p "$work/state"
  DISPLAY=$display LUMIVANE_REGISTRY="$work/state/user.reg" LUMIVANE_TEMP_DIR="$work/state/tmp" \
    "$probe" "$seconds" 960 540 -- "$@" 2>/dev/null | awk -v transition="$transition" '
      $1 == "second" { changes[$2] = $4; cpu[$2] = $6; rss[$2] = $8; hwm[$2] = $10; last = $2 }
      $1 == "first_ms" { first = $2 }
      END {
        fps = "-"
        if (transition) { fps = 0; for (s = 6; s <= 9; ++s) if (changes[s] > fps) fps = changes[s] }
        steady = 0
        for (s = 9; s <= 11; ++s) if (rss[s] > steady) steady = rss[s]
        printf "%d %s %d %d %d\n", first, fps, (cpu[5] - cpu[2]) / 3, hwm[last] / 1024, steady / 1024
      }'
}

# The median of each column over the runs.
median() {
  local input columns out=""
  input=$(cat)
  columns=$(printf '%s\n' "$input" | head -n1 | wc -w)
  for c in $(seq "$columns"); do
    out+="${out:+ }$(printf '%s\n' "$input" | awk -v c="$c" '{ print $c }' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  done
  printf '%s\n' "$out"
}

row() {
  local name=$1 monitors=$2 display=$3 transition=$4
  shift 4
  local results=""
  for _ in $(seq "$runs"); do
    results+="$(measure "$display" "$transition" "$@")"$'\n'
    sleep 1
  done
  read -r first fps cpu peak steady < <(printf '%s' "$results" | median)
  printf '| %-10s | %8s | %15s | %14s | %13s | %7s | %9s |\n' "$name" "$monitors" "$first" "$fps" "$cpu" "$peak" "$steady"
}

start_servers
echo "Medians of $runs runs; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo '| program    | monitors | first picture ms | transition fps | CPU ms/s still | peak MB | steady MB |'
echo '|------------|----------|------------------|----------------|----------------|---------|-----------|'
row lumivane 1 "$display1" 1 "$work/saver.scr" /s
if command -v feh >/dev/null; then
  row feh 1 "$display1" 0 feh -F -Z -D 5 "$work"/photos/*.jpg
fi
if [ -x "$multihead" ]; then
  for count in $monitor_counts; do
    start_multihead "$count"
    row lumivane "$count" "$display3" 0 "$work/saver.scr" /s
    if command -v feh >/dev/null; then
      row feh "$count" "$display3" 0 feh -F -Z -D 5 "$work"/photos/*.jpg
    fi
    stop_multihead
  done
fi
