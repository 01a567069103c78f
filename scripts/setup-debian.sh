#!/usr/bin/env bash
# Installs the build and run-time dependencies on Debian 12 (as root, or through sudo).
# Does nothing when everything is installed already.
#   setup-debian.sh        what the build, the tests and the demo need
#   setup-debian.sh clang  that and clang 14 with its sanitizer and libFuzzer runtimes and
#                          the symbolizer for readable stack traces (fuzzing, clang builds)
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config dpkg-dev file
  qt6-base-dev qt6-multimedia-dev qt6-image-formats-plugins libqt6svg6 libgl-dev libxkbcommon-dev
  libx11-dev libxext-dev libxcb-shm0-dev zlib1g-dev liblzma-dev libturbojpeg0-dev
  qt6-webengine-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick procps
  fonts-liberation2 fonts-dejavu-core
  # Music and video: Qt Multimedia's GStreamer backend with the decoders of every item type
  # (ugly: ASF/WMV demuxing; libav: WMV and MPEG-4 decoders), its PulseAudio output, the
  # private sound server the tests listen to, and ffmpeg for the generated demo clip and
  # the test clips.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio
  pulseaudio pulseaudio-utils ffmpeg
)
for extra in "$@"; do
  case "$extra" in
    clang) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    *) echo "setup-debian.sh: unknown group '$extra'" >&2; exit 2 ;;
  esac
done
missing=()
# npm fetches the Flash host's player (Ruffle) below; any npm will do.
command -v npm >/dev/null || missing+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Without Ruffle the Flash host is not built and Flash items are skipped; the rest builds.
fetch_ruffle() { "$(dirname "$0")/fetch-ruffle.sh" || echo "setup-debian.sh: warning: Ruffle could not be fetched; no Flash host" >&2; }
if [ ${#missing[@]} -eq 0 ]; then
  fetch_ruffle
  exit 0
fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fetch_ruffle
