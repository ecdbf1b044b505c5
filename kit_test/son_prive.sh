#!/usr/bin/env bash
# son_prive.sh DOSSIER: a private PulseAudio daemon for the audio tests, with every file it makes
# in DOSSIER (runtime folder, socket, home) and one null sink as the default output, so nothing
# needs or touches the machine's sound server. Prints "PULSE_SERVER=unix:<socket>" once the daemon
# answers, then stays in the foreground; SIGTERM or SIGINT stops the daemon and the script.
# Used by kit_test/son_prive.hpp (C++) and usable from any test runner: spawn it, read the line,
# pass PULSE_SERVER to the program and to paplay, send SIGTERM at the end.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage : son_prive.sh DOSSIER" >&2; exit 2; }
mkdir -p "$1"
dossier="$(cd "$1" && pwd)"
mkdir -p "$dossier/runtime" "$dossier/home"
chmod 700 "$dossier/runtime"
export XDG_RUNTIME_DIR="$dossier/runtime" PULSE_RUNTIME_PATH="$dossier/runtime" PULSE_STATE_PATH="$dossier/etat"
export HOME="$dossier/home"
unset PULSE_SERVER
prise="$dossier/native"

pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --system=no --log-target=stderr \
  --load="module-null-sink sink_name=zarn_essai rate=48000 channels=2" \
  --load="module-native-protocol-unix socket=$prise auth-anonymous=1" &
demon=$!
trap 'kill "$demon" 2>/dev/null || true; wait "$demon" 2>/dev/null || true; exit 0' TERM INT
trap 'kill "$demon" 2>/dev/null || true' EXIT

# Bounded: 20 s at most for the daemon to answer.
for _ in $(seq 400); do
  if pactl --server="unix:$prise" info >/dev/null 2>&1; then
    echo "PULSE_SERVER=unix:$prise"
    wait "$demon"
    exit $?
  fi
  kill -0 "$demon" 2>/dev/null || { echo "son_prive : pulseaudio s'est arrêté" >&2; exit 1; }
  sleep 0.05
done
echo "son_prive : pulseaudio ne répond pas" >&2
exit 1
