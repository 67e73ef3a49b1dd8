#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get (which
# fetches its dependencies) and starts the installed program offscreen for a
# few seconds: it must still be running then, and close with exit code 0 on
# SIGTERM. Needs root or sudo; changes the machine (the package stays
# installed: remove it with `apt-get remove ostra-desktop`). Not part of CI.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

./ostra package
deb=$(ls -t build/ostra-desktop_*.deb | head -n1)
command -v lintian >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lintian
echo "package_check: lintian $deb"
lintian --fail-on error,warning "$deb" || { echo "package_check: FAIL: lintian"; exit 1; }
echo "package_check: installing $deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb"

for f in /usr/bin/OstraDesktop /usr/bin/ostra-gimbal-sim /usr/bin/ostra-cli \
         /usr/share/man/man1/ostra-cli.1.gz /usr/share/man/man1/OstraDesktop.1.gz \
         /usr/share/doc/ostra-desktop/copyright /usr/share/doc/ostra-desktop/changelog.gz \
         /usr/share/icons/hicolor/256x256/apps/com.korvel.OstraDesktop.png \
         /usr/share/applications/com.korvel.OstraDesktop.desktop \
         /usr/share/icons/hicolor/scalable/apps/com.korvel.OstraDesktop.svg \
         /usr/share/metainfo/com.korvel.OstraDesktop.metainfo.xml; do
  [ -e "$f" ] || { echo "package_check: missing $f"; exit 1; }
done
/usr/bin/OstraDesktop --version
/usr/bin/ostra-cli --version

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A fresh user's view: empty home, no renderer chosen, no display.
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
  /usr/bin/OstraDesktop --log "$home/run.log" &
pid=$!
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" || true
  echo "package_check: FAIL: the installed program did not keep running"; exit 1
fi
kill -TERM "$pid"
code=0; wait "$pid" || code=$?
cat "$home/run.log"
if [ "$code" -ne 0 ]; then echo "package_check: FAIL: exit code $code after SIGTERM"; exit 1; fi
echo "package_check: PASS: installed, started offscreen, closed on SIGTERM"
