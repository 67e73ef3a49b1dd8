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
check test -x "$stage/usr/bin/ostra-cli"
"$stage/usr/bin/ostra-cli" --version | grep -q "^ostra-cli [0-9]" || { echo "FAIL: installed ostra-cli --version"; fail=1; }
# A manual page for every program, compressed as Debian wants (gzip -9, no name inside).
for page in OstraDesktop ostra-cli ostra-gimbal-sim; do
  man="$stage/usr/share/man/man1/$page.1.gz"
  check test -f "$man"
  check gzip -t "$man"
  if command -v man >/dev/null; then
    man -l "$man" 2>&1 >/dev/null | grep -q . && { echo "FAIL: man -l $page warns"; man -l "$man" 2>&1 >/dev/null; fail=1; }
  fi
done
zcat "$stage/usr/share/man/man1/ostra-cli.1.gz" | grep -qF -- '\-\-all' || { echo "FAIL: ostra-cli.1 lacks --all"; fail=1; }
doc="$stage/usr/share/doc/ostra-desktop"
check test -f "$doc/copyright"
check grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$doc/copyright"
check test -f "$doc/changelog.gz"
zcat "$doc/changelog.gz" | head -n1 | grep -q "^ostra-desktop (" || { echo "FAIL: changelog heading"; fail=1; }
check test -f "$stage/usr/share/bash-completion/completions/ostra-cli"
check bash -n "$stage/usr/share/bash-completion/completions/ostra-cli"
for size in 32 48 64 128 256; do
  png="$stage/usr/share/icons/hicolor/${size}x${size}/apps/com.korvel.OstraDesktop.png"
  check test -f "$png"
  if command -v file >/dev/null; then
    file "$png" | grep -q "PNG image data, $size x $size" || { echo "FAIL: $png is not a $size px PNG"; fail=1; }
  fi
done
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
check grep -q "<url type=\"homepage\">https://" "$meta"
check grep -q "<binary>ostra-cli</binary>" "$meta"

[ $fail -eq 0 ] && echo "PASS: staged install"
exit $fail
