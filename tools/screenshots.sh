#!/usr/bin/env bash
# Runs the application against the virtual gimbal under a virtual X display
# (Xvfb) and saves pictures of its screens, for a person to look at.
#   tools/screenshots.sh [build folder] [output folder] [options]
# Options go to the pictures program (--sizes 1000x750,720x540,1024x700;
# --only settings,motion). SCREEN=WxH sets the virtual display's size
# (default 1280x900); windows larger than it are still pictured whole.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
shift $(( $# < 2 ? $# : 2 ))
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
  xvfb-run -a -s "-screen 0 ${SCREEN:-1280x900}x24" "$build/tests/ui_screenshots" "$out" "$@"
echo "screenshots in $out"
