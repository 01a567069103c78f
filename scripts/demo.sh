#!/usr/bin/env bash
# Builds everything and runs the demo saver full screen. Extra arguments replace "/s"
# (for example "/c" for its settings dialog).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; run it in a desktop session, or under Xvfb: xvfb-run -s '-screen 0 1920x1080x24' $0" >&2
  exit 1
fi
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(/s)
exec build/demo/lumivane-demo.scr "${args[@]}"
