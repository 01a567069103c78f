#!/usr/bin/env bash
# What one transition frame costs the real saver, all included: a 15 s transition (the
# crossfade unless an effect number is given) between two 1920 x 1080 photos (a clock on
# every screen with `clock`) on one monitor (Xvfb) and on
# three (a dummy X server, /work/shared/tools/xmultihead or XMULTIHEAD), where it plays on
# the second. Over nine seconds inside the crossfade it counts the frames the saver hands
# to the X server (bench/putcount.c, preloaded) and the CPU time of the saver and of the X
# server, and divides. Prints one table of medians over the runs, beside the time of one
# full-frame copy (FrameMemcpy/1920x1080 of lumivane-bench-items) measured in the same run,
# and beside a copy of a frame that comes from memory (FrameMemcpyFromMemory/1920x1080).
# For the crossfade, a row "least" under each saver row gives the same frames at the same
# rate from bench/floor.cpp, which only mixes the two pictures into shared memory and puts
# them to a window, with no toolkit and no second thread: the floor of such a frame here.
#
#   bench/present.sh [build dir, default build-cc] [runs, default 3] [clock] [effect, default 115]
# Environment: E2E_DISPLAY (default :38), E2E_MULTI_DISPLAY (default :48).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-cc}
runs=${2:-3}
withClock=${3:-}
effect=${4:-115}
case $effect in
  *[!0-9]* | '') echo "effect: a number 1..120" >&2; exit 2 ;;
esac
if [ "$effect" -lt 1 ] || [ "$effect" -gt 120 ]; then echo "effect: a number 1..120" >&2; exit 2; fi
effectCode=$(printf '\\u%04x' "$effect")
display1=${E2E_DISPLAY:-:38}
display3=${E2E_MULTI_DISPLAY:-:48}
multihead=${XMULTIHEAD:-/work/shared/tools/xmultihead}
work=$(mktemp -d /tmp/lumivane-present.XXXXXX)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ninja -C "$build" lumivane lumivane-pack lumivane-bench-items lumivane-bench-floor >/dev/null
cc -O2 -shared -fPIC -o "$work/putcount.so" bench/putcount.c -ldl

mkdir -p "$work/photos" "$work/clock"
convert -size 1920x1080 gradient:#205080-#e0c070 -attenuate 0.4 +noise Gaussian -quality 90 "$work/photos/a.jpg"
convert -size 1920x1080 gradient:#802010-#a0e080 -attenuate 0.4 +noise Gaussian -quality 90 "$work/photos/b.jpg"
named=""
if [ -n "$withClock" ]; then
  convert -size 160x160 xc:none -fill '#ffffffc0' -draw 'circle 80,80 80,4' "PNG32:$work/clock/face.png"
  convert -size 160x160 xc:none -stroke black -strokewidth 6 -draw 'line 80,80 80,30' "PNG32:$work/clock/hour.png"
  convert -size 160x160 xc:none -stroke black -strokewidth 4 -draw 'line 80,80 80,12' "PNG32:$work/clock/minute.png"
  convert -size 160x160 xc:none -stroke red -strokewidth 2 -draw 'line 80,80 80,8' "PNG32:$work/clock/second.png"
  named=', "named": [{"name": "o:clock:face", "file": "clock/face.png"}, {"name": "o:clock:hand h", "file": "clock/hour.png"},
    {"name": "o:clock:hand min", "file": "clock/minute.png"}, {"name": "o:clock:hand sec", "file": "clock/second.png"},
    {"name": "o:clock:position", "integer": 2}, {"name": "o:clock:spacing", "integer": 30}]'
fi
cat >"$work/saver.json" <<EOF
{
  "trailer": {"Seconds": 3, "DisplayOrder": 0, "EffectSpeed": 1, "ExitMouseMove": false,
              "ExitMouseButton": true, "ExitKeyboard": true, "BackgroundColor": 0, "BackgroundColor2": 0},
  "texts": {"SaverName": "Benchmark", "Effects": "$effectCode"},
  "items": [{"file": "photos/a.jpg", "SizeMode": 0}, {"file": "photos/b.jpg", "SizeMode": 0}]$named
}
EOF
"$build/bin/lumivane-pack" build "$work/saver.json" -o "$work/saver.scr" --engine "$build/bin/lumivane" >/dev/null

start_servers() {
  Xvfb "$display1" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  servers+=($!)
  xvfb1=$!
  xserver3=""
  if [ -x "$multihead" ]; then
    local line
    line=$("$multihead" "$display3" 1920x1080 1920x1080 1920x1080)
    xserver3=${line##*PID=}
    servers+=("$xserver3")
  fi
  sleep 2
}

ServerCpuMs() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print int(($12 + $13) * 1000 / hz) }' "/proc/$1/stat"
}

# One run: prints "fps saver_ms_per_frame server_ms_per_frame". The crossfade starts about
# 3 s after the first picture and lasts 15 s; seconds 6 to 15 of the run lie inside it.
measure() {
  local display=$1 server=$2
  rm -rf "$work/state" && mkdir -p "$work/state"
  DISPLAY=$display LUMIVANE_REGISTRY="$work/state/user.reg" LUMIVANE_TEMP_DIR="$work/state/tmp" \
    PUTCOUNT_FILE="$work/frames" LD_PRELOAD="$work/putcount.so" "$work/saver.scr" /s 2>/dev/null &
  local saver=$!
  sleep 6
  local from="$(ServerCpuMs "$saver") $(ServerCpuMs "$server") $(cat "$work/frames" 2>/dev/null || echo 0)"
  sleep 9
  local to="$(ServerCpuMs "$saver") $(ServerCpuMs "$server") $(cat "$work/frames" 2>/dev/null || echo 0)"
  kill "$saver" 2>/dev/null || true
  wait "$saver" 2>/dev/null || true
  rm -f "$work/frames"
  read -r saver0 server0 frames0 <<<"$from"
  read -r saver1 server1 frames1 <<<"$to"
  awk -v s="$((saver1 - saver0))" -v x="$((server1 - server0))" -v f="$((frames1 - frames0))" 'BEGIN {
    if (f <= 0) { print "0 0 0"; exit }
    printf "%.1f %.3f %.3f\n", f / 9, s / f, x / f }'
}

median() {
  local input columns out=""
  input=$(cat)
  columns=$(printf '%s\n' "$input" | head -n1 | wc -w)
  for c in $(seq "$columns"); do
    out+="${out:+ }$(printf '%s\n' "$input" | awk -v c="$c" '{ print $c }' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  done
  printf '%s\n' "$out"
}

# One copy of a frame in cache (the unit of the table) and one from memory, as the saver's
# frames mostly are.
copies=$("$build/bin/lumivane-bench-items" --benchmark_filter='FrameMemcpy' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | awk -F, '/_median/ { print $NF / 1e6 }')
read -r copyMs coldCopyMs <<<"$(printf '%s' "$copies" | tr '\n' ' ')"

row() {
  local monitors=$1 display=$2 server=$3 results=""
  for _ in $(seq "$runs"); do
    results+="$(measure "$display" "$server")"$'\n'
    sleep 1
  done
  read -r fps saver serverMs < <(printf '%s' "$results" | median)
  awk -v m="$monitors" -v f="$fps" -v s="$saver" -v x="$serverMs" -v c="$copyMs" -v cc="$coldCopyMs" 'BEGIN {
    printf "| %-15s | %13s | %14.2f | %10.2f | %12.2f | %12.1f | %11.1f |\n", m, f, s, x, s + x, (s + x) / c, (s + x) / cc }'
  # For the crossfade, the same frames at the same rate with nothing but the mix and the put
  # (bench/floor.cpp): the least such a frame costs on this machine and server.
  [ "$effect" -eq 115 ] || return 0
  local left=0
  [ "$monitors" -gt 1 ] && left=1920
  results=""
  for _ in $(seq "$runs"); do
    results+="$(DISPLAY=$display "$build/bin/lumivane-bench-floor" "$server" "$fps" 9 "$left")"$'\n'
  done
  read -r fps saver serverMs < <(printf '%s' "$results" | median)
  awk -v m="$monitors, least" -v f="$fps" -v s="$saver" -v x="$serverMs" -v c="$copyMs" -v cc="$coldCopyMs" 'BEGIN {
    printf "| %-15s | %13s | %14.2f | %10.2f | %12.2f | %12.1f | %11.1f |\n", m, f, s, x, s + x, (s + x) / c, (s + x) / cc }'
}

start_servers
echo "Effect $effect; medians of $runs runs; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); one frame copy ${copyMs} ms (from memory ${coldCopyMs} ms)${withClock:+; clock on every screen}"
echo '| monitors        | delivered fps | saver ms/frame | X ms/frame | all ms/frame | frame copies | from memory |'
echo '|-----------------|---------------|----------------|------------|--------------|--------------|-------------|'
row 1 "$display1" "$xvfb1"
if [ -n "$xserver3" ]; then
  row 3 "$display3" "$xserver3"
fi
