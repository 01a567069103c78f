#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan) into build-fuzz/ and runs each one
# for SECONDS (default 60) on a copy of its committed seeds in fuzz/corpus/<target>/, so the
# committed corpus never grows. Fails when a target crashes, hangs or breaks an oracle; the
# input that did it is kept in out/fuzz/<target>/ to become a regression test.
#   scripts/fuzz.sh [SECONDS]
# LUMIVANE_FUZZ_BUILD chooses another build folder; LUMIVANE_FUZZ_FLAGS adds libFuzzer
# options (for example "-max_len=65536").
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
./scripts/setup-debian.sh clang

build="${LUMIVANE_FUZZ_BUILD:-build-fuzz}"
# LUMIVANE_WERROR=ON (set by CI) turns compiler warnings into errors.
if [ ! -f "$build/build.ninja" ] || [ -n "${LUMIVANE_WERROR:-}" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMIVANE_FUZZ=ON -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=OFF -DLUMIVANE_WERROR="${LUMIVANE_WERROR:-OFF}"
fi
targets=()
for corpus in fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/lumivane-fuzz-}"

# Stack traces with function names and lines.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()
for name in "${targets[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/found"
  cp fuzz/corpus/"$name"/* "$work/$name/corpus/"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/$name/found/")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  echo "== $name: ${seconds}s"
  # shellcheck disable=SC2086  # the extra flags are meant to split into words
  if "$build/bin/lumivane-fuzz-$name" "${options[@]}" ${LUMIVANE_FUZZ_FLAGS:-} "$work/$name/corpus" \
      >"$work/$name/log" 2>&1; then
    # The last status line: executions, coverage (cov) and features (ft).
    grep -E '^#[0-9]+' "$work/$name/log" | tail -n 1
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$name/log" || true
  else
    failed+=("$name")
    tail -n 60 "$work/$name/log"
    mkdir -p "out/fuzz/$name"
    cp "$work/$name"/found/* "out/fuzz/$name/" 2>/dev/null || true
    echo "$name FAILED; the input is kept in out/fuzz/$name/" >&2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${failed[*]} failed" >&2
  exit 1
fi
echo "fuzz: ${targets[*]} ran ${seconds}s each without a finding"
