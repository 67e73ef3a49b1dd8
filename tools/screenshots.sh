#!/usr/bin/env bash
# Runs the application against the virtual gimbal under a virtual X display
# (Xvfb) and saves pictures of the search splash, the device screen, the
# dashboard and an open dialog, for a person to look at.
#   tools/screenshots.sh [build folder] [output folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
if [ ! -x "$build/tests/ui_screenshots" ]; then
  echo "screenshots: build first (./ostra build); $build/tests/ui_screenshots is missing" >&2
  exit 1
fi
mkdir -p "$out"
# A private home, so the simulator's device entry and the settings stay out of yours.
home=$(mktemp -d "${TMPDIR:-/tmp}/ostra-shots.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  xvfb-run -a -s "-screen 0 1280x900x24" "$build/tests/ui_screenshots" "$out"
echo "screenshots in $out"
