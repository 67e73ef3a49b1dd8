#!/usr/bin/env bash
# Starts the application against the virtual gimbal (when it is built): the
# simulator opens a pseudo-terminal, records it in the tool's extra-ports
# setting, and is stopped again when the application exits.
set -euo pipefail
build=${1:-build}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  if command -v xvfb-run >/dev/null 2>&1 && [ "${OSTRA_XVFB:-}" = "1" ]; then
    # Room for the whole window (1000 x 750) wherever it is placed.
    OSTRA_XVFB_SCREEN=1920x1200 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
  fi
  echo "ostra run: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it from a desktop session, or under a virtual display with: OSTRA_XVFB=1 ./ostra run" >&2
  exit 1
fi
if [ -n "${OSTRA_XVFB_SCREEN:-}" ]; then
  echo "ostra run: on the virtual X display $DISPLAY (${OSTRA_XVFB_SCREEN}); see it with, for example," >&2
  echo "  x11vnc -display $DISPLAY -localhost, or take a picture: xwd -root -display $DISPLAY" >&2
fi

sim_pid=
sim_out=
cleanup() {
  # SIGTERM lets the simulator take its device out of the extra-ports setting.
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  [ -n "$sim_out" ] && rm -f "$sim_out"
}
trap cleanup EXIT

if [ -x "$build/ostra-gimbal-sim" ] && [ "${OSTRA_NO_SIM:-}" != "1" ]; then
  sim_out=$(mktemp)
  # Extra simulator options (see ostra-gimbal-sim --help) come from OSTRA_SIM_ARGS.
  # shellcheck disable=SC2086
  "$build/ostra-gimbal-sim" --serial --register-extra-port ${OSTRA_SIM_ARGS:-} </dev/null >"$sim_out" 2>&1 &
  sim_pid=$!
  # The device is registered once the simulator has printed it.
  for _ in $(seq 50); do
    grep -q '^serial: ' "$sim_out" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$sim_out" >&2; echo "ostra run: the virtual gimbal did not start" >&2; exit 1; }
    sleep 0.1
  done
  sed 's/^/ostra-gimbal-sim: /' "$sim_out" | head -n 5
fi

"$build/OstraDesktop"
