#!/usr/bin/env bash
# lumivane-pack making a saver of 256 photos of 4000 x 3000 pixels (JPEG, about 5 MB each),
# as a user runs it: `quick` on the folder, and `build` of a manifest that lists the photos,
# once stored as they are and once compressed. Prints one table of medians over the runs:
#   wall      seconds from start to the saver written
#   peak      the largest resident memory of the process, MB
# With PACK_BEFORE naming another lumivane-pack (an older build), the same rows are measured
# for it too, in the same run.
#
#   bench/pack.sh [build dir, default build-cc] [runs, default 3]
# Environment: PACK_PHOTOS (default /tmp/lumivane-pack-photos), PACK_BEFORE.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-cc}
runs=${2:-3}
photos=${PACK_PHOTOS:-/tmp/lumivane-pack-photos}
before=${PACK_BEFORE:-}
work=$(mktemp -d /tmp/lumivane-pack-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

ninja -C "$build" lumivane lumivane-pack >/dev/null
engine=$build/bin/lumivane

# Eight photo-like pictures (a gradient, a shape and fine grain each) take a while to make,
# so they are kept between runs; each one is then stored 32 times under different names,
# each copy with its own JPEG comment so that no two files are the same.
mkdir -p "$photos/base"
colours=(205080-e0c070 802010-f0e0a0 103020-a0e080 402060-f0a0c0 604020-80c0f0 202020-f0f0f0 103050-f0d060 501030-60f0e0)
for i in "${!colours[@]}"; do
  from=${colours[$i]%-*}
  to=${colours[$i]#*-}
  [ -s "$photos/base/base$i.jpg" ] && continue
  echo "making photo $((i + 1))/8" >&2
  convert -size 4000x3000 "gradient:#$from-#$to" -fill "#$to" \
    -draw "circle $((600 + i * 300)),1500 $((1400 + i * 300)),1900" \
    -attenuate 0.4 +noise Gaussian -quality 90 "jpg:$photos/base/base$i.jpg.part"
  mv "$photos/base/base$i.jpg.part" "$photos/base/base$i.jpg"
done
mkdir -p "$photos/256"
for n in $(seq 1 256); do
  name=$(printf 'photo-%04d.jpg' "$n")
  [ -s "$photos/256/$name" ] && continue
  comment="photo $n"
  base="$photos/base/base$(( (n - 1) % 8 )).jpg"
  {
    head -c 2 "$base"
    printf '\xff\xfe\x00'"$(printf '\\x%02x' $(( ${#comment} + 2 )))"'%s' "$comment"
    tail -c +3 "$base"
  } >"$photos/256/$name"
done

for compressed in false true; do
  {
    printf '{"texts": {"SaverName": "Photos"}, "items": ['
    for n in $(seq 1 256); do
      printf '%s{"file": "%s/256/photo-%04d.jpg", "compressed": %s}' "$([ "$n" = 1 ] || echo ,)" "$photos" "$n" "$compressed"
    done
    printf ']}\n'
  } >"$work/photos-$compressed.json"
done

# One measured run: prints "wall-seconds peak-MB".
measure() {
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.1f %.0f\n", s, kb / 1024 }' "$work/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

row() {
  local label=$1 pack=$2 command=$3
  local walls=() peaks=()
  for _ in $(seq 1 "$runs"); do
    rm -f "$work/out.scr"
    case $command in
      quick) set -- "$pack" quick "$photos/256" -o "$work/out.scr" --engine "$engine" ;;
      build) set -- "$pack" build "$work/photos-false.json" -o "$work/out.scr" --engine "$engine" ;;
      build-compressed) set -- "$pack" build "$work/photos-true.json" -o "$work/out.scr" --engine "$engine" ;;
    esac
    read -r wall peak < <(measure "$@")
    walls+=("$wall")
    peaks+=("$peak")
  done
  printf '| %-8s | %-26s | %8s | %8s | %7s |\n' "$label" "$command" \
    "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${peaks[@]}" | median)" \
    "$(( $(stat -c %s "$work/out.scr") / 1048576 ))"
}

echo "lumivane-pack, 256 photos of 4000 x 3000 ($(du -sm "$photos/256" | cut -f1) MB), medians of $runs runs"
printf '| %-8s | %-26s | %8s | %8s | %7s |\n' "pack" "command" "wall s" "peak MB" "out MB"
printf '|----------|----------------------------|----------|----------|---------|\n'
for command in quick build build-compressed; do
  [ -n "$before" ] && row before "$before" "$command"
  row this "$build/bin/lumivane-pack" "$command"
done
