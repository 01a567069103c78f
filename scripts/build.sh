#!/usr/bin/env bash
# Installs what is missing, configures (once) and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
# LUMIVANE_WERROR=ON (set by CI) turns compiler warnings into errors.
if [ ! -f build/build.ninja ] || [ -n "${LUMIVANE_WERROR:-}" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_WERROR="${LUMIVANE_WERROR:-OFF}"
fi
cmake --build build --parallel "$(nproc)"
