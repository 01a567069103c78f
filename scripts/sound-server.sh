#!/usr/bin/env bash
# A private PulseAudio sound server with one null sink, for the tests that check what
# reaches the speakers: the sink's monitor records what the saver plays.
#   sound-server.sh start <folder>   starts it (also as root) and prints the line
#                                    `export PULSE_SERVER=...` for the caller to eval
#   sound-server.sh stop <folder>    stops the server started with that folder
# Nothing is printed and the status is 0 when pulseaudio is not installed: the sound tests
# then skip themselves.
set -euo pipefail
action=${1:?usage: sound-server.sh start|stop <folder>}
folder=$(realpath -m "${2:?usage: sound-server.sh start|stop <folder>}")
socket=$folder/native
pidfile=$folder/pulse.pid
case "$action" in
  start)
    command -v pulseaudio >/dev/null || exit 0
    mkdir -p "$folder"
    chmod 700 "$folder"
    "$0" stop "$folder"
    # Its own home and runtime folder, so it touches nothing of the user's session; -n
    # loads no default script, only the socket and the sink below.
    HOME=$folder XDG_RUNTIME_DIR=$folder XDG_CONFIG_HOME=$folder \
      pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
      --log-target=file:"$folder/pulse.log" \
      -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
      -L "module-null-sink sink_name=lumivane_null rate=44100" \
      >/dev/null 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      if PULSE_SERVER=unix:$socket pactl info >/dev/null 2>&1; then
        echo "export PULSE_SERVER=unix:$socket"
        exit 0
      fi
      sleep 0.1
    done
    echo "sound-server.sh: pulseaudio did not start; see $folder/pulse.log" >&2
    exit 0
    ;;
  stop)
    if [ -f "$pidfile" ]; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
    fi
    ;;
  *) echo "sound-server.sh: unknown action '$action'" >&2; exit 2 ;;
esac
