#!/usr/bin/env bash
# Runs a command with the services the tests need, all started here and stopped at the end:
# a private runtime folder and home, an X display (Xvfb) with a window manager, a D-Bus
# session with an unlocked Secret Service (gnome-keyring), and a PulseAudio server.
#
#   scripts/with-services.sh COMMAND [ARGS...]
set -euo pipefail

# Some tests mount a small file system to fill it. A user other than root runs everything in a
# user namespace of its own, where it may mount; what it writes stays the user's own.
if [[ "$(id -u)" != "0" && "${PARLAVOX_IN_USER_NAMESPACE:-}" != "1" ]]; then
  export PARLAVOX_IN_USER_NAMESPACE=1
  exec unshare --user --map-root-user --mount "$0" "$@"
fi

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
  # Stop only the daemons started here, by the ids they gave us, and wait for them to end
  # before the caller removes their folders.
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

# X display: Xvfb picks a free number itself and writes it to fd 3, so that parallel runs
# never race for the same one.
displayfile="$PARLAVOX_SERVICES_DIR/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -s "$displayfile" ]] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '[:space:]' <"$displayfile")"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null 2>&1; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  # Tests stop and resume it to hold back what it has not handled yet.
  export PARLAVOX_WM_PID=$!
  # Windows mapped before it manages the screen would stay unmanaged, never activated.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

# Secret Service: gnome-keyring unlocked with a throw-away password.
eval "$(printf 'parlavox-test-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)"
export GNOME_KEYRING_CONTROL
if [[ -n "${GNOME_KEYRING_PID:-}" ]]; then pids+=("$GNOME_KEYRING_PID"); fi

# Sound: a private PulseAudio server. Its pid file lies in our private runtime folder, so
# this is our server and never another session's.
pulseaudio -D --exit-idle-time=-1 --system=false --log-target=stderr >/dev/null 2>&1 || true
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if [[ -s "$XDG_RUNTIME_DIR/pulse/pid" ]]; then pids+=("$(tr -d '[:space:]' <"$XDG_RUNTIME_DIR/pulse/pid")"); fi

status=0
"$@" || status=$?
exit "$status"
