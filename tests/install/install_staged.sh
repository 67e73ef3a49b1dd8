#!/usr/bin/env bash
# install_staged.sh BUILD_DIR: installs the build into a staging folder (DESTDIR)
# with the prefix a package uses and checks what lands there.
set -u
build=$1
stage=$(mktemp -d "${OSTRA_TEST_TMP:-${TMPDIR:-/tmp}}/stage.XXXXXX")
fail=0
check() { if ! "$@"; then echo "FAIL: $*"; fail=1; fi; }

if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1; then
  cat "$stage.log"; echo "FAIL: cmake --install"; exit 1
fi

id=com.korvel.OstraDesktop
check test -x "$stage/usr/bin/OstraDesktop"
check test -x "$stage/usr/bin/ostra-gimbal-sim"
desktop="$stage/usr/share/applications/$id.desktop"
icon="$stage/usr/share/icons/hicolor/scalable/apps/$id.svg"
meta="$stage/usr/share/metainfo/$id.metainfo.xml"
check test -f "$desktop"
check test -f "$icon"
check test -f "$meta"

# The entry launches the installed program by name and names the installed icon.
check grep -qx "Exec=OstraDesktop.*" "$desktop"
check grep -qx "Icon=$id" "$desktop"
# The icon is an SVG document, not some other file under the name.
check grep -q "<svg" "$icon"

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || { echo "$out"; echo "FAIL: desktop-file-validate"; fail=1; }
  # Warnings and errors count; hints do not.
  if echo "$out" | grep -qE ": (error|warning):"; then echo "$out"; echo "FAIL: desktop entry warnings"; fail=1; fi
else
  echo "FAIL: desktop-file-validate missing (package desktop-file-utils)"; fail=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$meta" || { echo "FAIL: appstreamcli validate"; fail=1; }
  # The metadata's launchable is the installed desktop entry.
  check grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta"
else
  echo "FAIL: appstreamcli missing (package appstream)"; fail=1
fi

# The metadata's release is the project version.
expected=$(sed -n 's/^project(OstraDesktop VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
check grep -q "<release version=\"$expected\"" "$meta"

[ $fail -eq 0 ] && echo "PASS: staged install"
exit $fail
