#!/usr/bin/env bash
# Builds the Debian package from the build in build/ (scripts/build.sh first) into
# build/package/, and checks what it holds. With --check-install it also installs it with
# apt (which pulls in its run-time dependencies), tries the installed programs and removes
# it again (as root, or through sudo).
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
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >/dev/null
deb=$(ls "$build"/package/lumivane_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/lumivane ./usr/bin/lumivane-pack ./usr/bin/lumivane-effect ./usr/bin/lumivane-feed \
    ./usr/share/man/man1/lumivane-pack.1 ./usr/share/icons/hicolor/scalable/apps/lumivane.svg \
    ./usr/share/lumivane/lumivane-demo.scr; do
  grep -q " $file\$" <<<"$contents" || { echo "package-deb: $deb lacks $file" >&2; exit 1; }
done
echo "package-deb: $deb"
dpkg-deb -f "$deb" Depends

if [ -n "$check_install" ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y "$(realpath "$deb")" >/dev/null
  trap '"${sudo_cmd[@]}" apt-get remove -y lumivane >/dev/null' EXIT
  /usr/bin/lumivane-pack --version
  # The installed demo saver reads back through the installed tool.
  listing=$(/usr/bin/lumivane-pack inspect /usr/share/lumivane/lumivane-demo.scr)
  echo "${listing%%$'\n'*}"
  echo "package-deb: installs with apt and runs"
fi
