#!/usr/bin/env bash
# package_lintian.sh BUILD_DIR: builds the Debian package into a private folder,
# checks that it holds the programs, manual pages, copyright and changelog, and
# runs lintian on it at its default level: no error, no warning.
set -u
build=$1
out=$(mktemp -d "${OSTRA_TEST_TMP:-${TMPDIR:-/tmp}}/deb.XXXXXX")
if ! command -v lintian >/dev/null; then
  echo "FAIL: lintian missing (Debian package lintian)"; exit 1
fi
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$out"/ostra-desktop_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "FAIL: no package in $out"; exit 1; }
fail=0
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/OstraDesktop ./usr/bin/ostra-cli ./usr/bin/ostra-gimbal-sim \
         ./usr/share/man/man1/ostra-cli.1.gz ./usr/share/man/man1/OstraDesktop.1.gz \
         ./usr/share/man/man1/ostra-gimbal-sim.1.gz ./usr/share/doc/ostra-desktop/copyright \
         ./usr/share/doc/ostra-desktop/changelog.gz; do
  echo "$listing" | grep -q " $f\$" || { echo "FAIL: the package lacks $f"; fail=1; }
done
dpkg-deb -f "$deb" Homepage | grep -q '^https://' || { echo "FAIL: no Homepage"; fail=1; }
# lintian refuses nothing to root but says so on standard error.
report=$(lintian --fail-on error,warning "$deb" 2>/dev/null)
code=$?
[ -n "$report" ] && echo "$report"
if [ $code -ne 0 ]; then echo "FAIL: lintian"; fail=1; fi
[ $fail -eq 0 ] && echo "PASS: package lintian clean"
exit $fail
