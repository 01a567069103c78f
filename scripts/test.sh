#!/usr/bin/env bash
# Builds everything and runs the whole test suite in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen LUMIVANE_NONINTERACTIVE=1
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
