#!/usr/bin/env bash
# Builds what the demo saver needs (the engine, lumivane-pack and the demo's package; not the
# tests or the benchmarks) and runs it full screen. Extra arguments replace "/s" (for
# example "/c" for its settings dialog).
#   scripts/demo.sh [ARGUMENTS]
#   scripts/demo.sh --screenshot FILE.png   on a machine without a display: runs the demo on
#                                            a virtual display and saves a picture of it
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --parallel "$(nproc)" --target lumivane-demo
saver=build/demo/lumivane-demo.scr

if [ "${1:-}" = "--screenshot" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --screenshot FILE.png" >&2; exit 2; }
  shot="$2"
  # The first free display number from :90 on.
  display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  saver_pid=
  # The saver ends first (SIGTERM ends a show cleanly), then the display.
  trap '[ -n "$saver_pid" ] && { kill "$saver_pid" 2>/dev/null; wait "$saver_pid" 2>/dev/null; }; kill "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  DISPLAY=":$display" "$saver" /s &
  saver_pid=$!
  sleep 6
  DISPLAY=":$display" import -window root "$shot"
  echo "demo: the demo saver on a virtual display after 6 seconds: $shot"
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display here; run it in a desktop session, or see it on a virtual display with:" >&2
  echo "  $0 --screenshot demo.png" >&2
  exit 1
fi
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(/s)
exec "$saver" "${args[@]}"
