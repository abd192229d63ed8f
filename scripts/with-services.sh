#!/usr/bin/env bash
# Runs a command with the services the tests need, all started here and stopped at the end:
# a private runtime folder and home, an X display (Xvfb) with a window manager, a D-Bus
# session with an unlocked Secret Service (gnome-keyring), and a PulseAudio server.
#
#   scripts/with-services.sh COMMAND [ARGS...]
set -euo pipefail

if [[ "${PARLAVOX_IN_SERVICES:-}" != "1" ]]; then
  work="$(mktemp -d /tmp/parlavox-services.XXXXXX)"
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  export PARLAVOX_SERVICES_DIR="$work"
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
  export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
  export XDG_CACHE_HOME="$work/home/.cache"
  export PARLAVOX_IN_SERVICES=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$work"
  exit "$status"
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n "${PULSE_PID:-}" ]]; then kill "$PULSE_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

# X display: the first free number from 90 up.
display=90
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null 2>&1; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
fi

# Secret Service: gnome-keyring unlocked with a throw-away password.
eval "$(printf 'parlavox-test-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
export GNOME_KEYRING_CONTROL
if [[ -n "${GNOME_KEYRING_PID:-}" ]]; then pids+=("$GNOME_KEYRING_PID"); fi

# Sound: a private PulseAudio server.
pulseaudio -D --exit-idle-time=-1 --system=false --log-target=stderr >/dev/null 2>&1 || true
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
PULSE_PID="$(pgrep -u "$(id -u)" -n pulseaudio || true)"

status=0
"$@" || status=$?
exit "$status"
