#!/usr/bin/env bash
# Starts the application against the virtual gimbal (when it is built): the
# simulator opens a pseudo-terminal, records it in the tool's extra-ports
# setting, and is stopped again when the application exits.
set -euo pipefail
build=${1:-build}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  if command -v xvfb-run >/dev/null 2>&1 && [ "${OSTRA_XVFB:-}" = "1" ]; then
    exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
  fi
  echo "ostra run: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it from a desktop session, or under a virtual display with: OSTRA_XVFB=1 ./ostra run" >&2
  exit 1
fi

sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$build/ostra-gimbal-sim" ] && [ "${OSTRA_NO_SIM:-}" != "1" ]; then
  "$build/ostra-gimbal-sim" --serial --register-extra-port &
  sim_pid=$!
  sleep 1
fi

"$build/OstraDesktop"
