#!/usr/bin/env bash
# Builds everything and runs the whole test suite in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen LUMIVANE_NONINTERACTIVE=1
# The sound tests listen to a private sound server with a null sink; an outer one (CI
# starts its own for all its test runs) is used as it is.
if [ -z "${PULSE_SERVER:-}" ]; then
  sound=build/sound-server
  eval "$(./scripts/sound-server.sh start "$sound")"
  trap './scripts/sound-server.sh stop "$sound"' EXIT
fi
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
