#!/usr/bin/env bash
# Builds the Debian packages from the build in build/ (scripts/build.sh first) into
# build/package/ and checks what they hold: `lumivane` (the engine and the tools) and, when
# the Flash host was built, `lumivane-flash` (the host, Ruffle's player and its licences).
# With --check-install it also installs them with apt (which pulls in their run-time
# dependencies), tries the installed programs, a saver with a Flash item among them, and
# removes them again (as root, or through sudo).
#   scripts/package-deb.sh [--check-install]
# LUMIVANE_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
check_install=
case "${1:-}" in
  '') ;;
  --check-install) check_install=1 ;;
  *) echo "usage: $0 [--check-install]" >&2; exit 2 ;;
esac
build="${LUMIVANE_BUILD:-build}"
[ -f "$build/CPackConfig.cmake" ] || { echo "package-deb: no $build/ yet; run scripts/build.sh first" >&2; exit 1; }
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >/dev/null 2>&1

# Every file of the list must be in the package.
check_contents() {
  local deb=$1 contents file
  shift
  contents=$(dpkg-deb -c "$deb")
  for file in "$@"; do
    grep -q " $file\$" <<<"$contents" || { echo "package-deb: $deb lacks $file" >&2; exit 1; }
  done
  echo "package-deb: $deb"
  echo "  Depends: $(dpkg-deb -f "$deb" Depends)"
}
deb=$(ls "$build"/package/lumivane_*.deb)
check_contents "$deb" ./usr/bin/lumivane ./usr/bin/lumivane-pack ./usr/bin/lumivane-effect ./usr/bin/lumivane-feed \
  ./usr/share/man/man1/lumivane-pack.1 ./usr/share/icons/hicolor/scalable/apps/lumivane.svg \
  ./usr/share/lumivane/lumivane-demo.scr
if dpkg-deb -c "$deb" | grep -q 'lumivane-flash\|/ruffle/'; then
  echo "package-deb: $deb holds the Flash host, which belongs to lumivane-flash" >&2
  exit 1
fi
flash_deb=$(ls "$build"/package/lumivane-flash_*.deb 2>/dev/null || true)
if [ -n "$flash_deb" ]; then
  check_contents "$flash_deb" ./usr/bin/lumivane-flash ./usr/share/lumivane/ruffle/ruffle.js \
    ./usr/share/lumivane/ruffle/LICENSE_MIT ./usr/share/lumivane/ruffle/LICENSE_APACHE \
    ./usr/share/doc/lumivane-flash/LICENSE_MIT ./usr/share/doc/lumivane-flash/LICENSE_APACHE
else
  echo "package-deb: no lumivane-flash package (the Flash host was not built)"
fi
[ -z "$check_install" ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
xvfb_pid=
saver_pid=
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  "${sudo_cmd[@]}" apt-get remove -y -o DPkg::Lock::Timeout=300 lumivane-flash lumivane >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"${sudo_cmd[@]}" apt-get install -y -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" >/dev/null
/usr/bin/lumivane-pack --version
# The installed demo saver reads back through the installed tool.
listing=$(/usr/bin/lumivane-pack inspect /usr/share/lumivane/lumivane-demo.scr 2>"$work/inspect.err")
echo "${listing%%$'\n'*}"
echo "package-deb: installs with apt and runs"
[ -n "$flash_deb" ] || exit 0

# Without the host, inspect says that the demo's Flash item will be skipped; with it, not.
grep -q 'lumivane-flash is not installed' "$work/inspect.err" ||
  { echo "package-deb: no warning about the missing Flash host" >&2; cat "$work/inspect.err" >&2; exit 1; }
"${sudo_cmd[@]}" apt-get install -y -o DPkg::Lock::Timeout=300 "$(realpath "$flash_deb")" >/dev/null
/usr/bin/lumivane-flash --version
/usr/bin/lumivane-pack inspect /usr/share/lumivane/lumivane-demo.scr >/dev/null 2>"$work/inspect.err"
if grep -q 'lumivane-flash' "$work/inspect.err"; then
  echo "package-deb: inspect still warns with lumivane-flash installed" >&2; cat "$work/inspect.err" >&2; exit 1
fi

# A saver made by the installed tool, a Flash movie first, runs full screen on a virtual
# display: the installed engine finds the installed host, which plays the movie from the
# installed player, and the host ends with the saver.
command -v Xvfb >/dev/null || { echo "package-deb: no Xvfb; the Flash saver is not tried"; exit 0; }
"$build/bin/lumivane-swf" "$work/movie.swf" --size 160x120 --frames 240 --rate 24 --compress zlib
cp "$build/demo/content/dawn.jpg" "$work/"
cat >"$work/flash.json" <<'JSON'
{"texts": {"SaverName": "Package check"},
 "trailer": {"Seconds": 30, "ExitESC": 1},
 "items": [{"file": "movie.swf", "SizeMode": 2}, {"file": "dawn.jpg"}]}
JSON
/usr/bin/lumivane-pack build "$work/flash.json" -o "$work/flash.scr" --engine /usr/bin/lumivane \
  >/dev/null 2>"$work/build.err" ||
  { cat "$work/build.err" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
DISPLAY=$display LUMIVANE_TRACE=1 LUMIVANE_NONINTERACTIVE=1 LUMIVANE_TEMP_DIR="$work/tmp" \
  LUMIVANE_REGISTRY="$work/user.reg" XDG_RUNTIME_DIR="$work" "$work/flash.scr" /s 2>"$work/trace" &
saver_pid=$!
host_pid=
for _ in $(seq 600); do
  [ -z "$host_pid" ] && host_pid=$(pgrep -x -P "$saver_pid" lumivane-flash || true)
  grep -q 'to its first frame' "$work/trace" && break
  kill -0 "$saver_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q 'to its first frame' "$work/trace" ||
  { echo "package-deb: the installed saver did not play its Flash item" >&2; tail -20 "$work/trace" >&2; exit 1; }
grep 'to its first frame' "$work/trace" | head -1
[ -n "$host_pid" ] || { echo "package-deb: no lumivane-flash under the saver" >&2; exit 1; }
kill "$saver_pid"
wait "$saver_pid" || true
saver_pid=
for _ in $(seq 50); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  echo "package-deb: lumivane-flash outlived the saver" >&2
  exit 1
fi
echo "package-deb: the installed saver plays its Flash item through the installed host"
