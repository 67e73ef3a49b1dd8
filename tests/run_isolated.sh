#!/usr/bin/env bash
# Runs one test with its own HOME and XDG folders, offscreen, so that nothing
# touches the user's files or settings; the folders are removed afterwards.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/ostra-test.XXXXXX")
# A serial lock file is named after the path opened, with "/" as "_": those
# of this test's own devices (pseudo-terminal links under $tmp) go with it,
# also when a process was killed while it held one.
cleanup() {
  local d
  for d in /var/lock /run/lock /tmp "${TMPDIR:-/tmp}"; do
    rm -f "$d/LCK..${tmp//\//_}_"* 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/home/Desktop" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime" "$tmp/state"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_STATE_HOME="$tmp/state"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_DESKTOP_DIR="$tmp/home/Desktop"
export QT_QPA_PLATFORM=offscreen
# No GPU here: draw scenes with the software renderer.
export QT_QUICK_BACKEND=software
export OSTRA_TEST_TMP="$tmp"
"$@"
