#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Tovix: build-package/tovix_VERSION_ARCH.deb (Release build, CPack).
#
#   sh tools/package.sh           build the package
#   sh tools/package.sh --check   build it and prove it (CI): validate the desktop entry and the
#                                 AppStream file, install the package with apt-get, run the
#                                 installed tovix-table on the sample, start the installed viewer
#                                 from its desktop entry under Xvfb and close it, then remove the
#                                 package again, also when a check fails. Needs root (or sudo)
#                                 and what tools/deps.sh installs. A tovix package installed
#                                 before the check is replaced and removed too.
#
# TOVIX_DISPLAY_NUMBER: the first X display number that Xvfb tries (default 99).
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)

check=no
case "${1:-}" in
  --check) check=yes ;;
  "") ;;
  *) echo "usage: sh tools/package.sh [--check]" >&2; exit 64 ;;
esac

build="build-package"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVIX_BUILD_GUI=ON -DTOVIX_BUILD_TESTS=OFF \
  -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/tovix_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/tovix_*.deb)
echo "Built $deb"
[ "$check" = yes ] || exit 0

fail() { echo "tools/package.sh: $*" >&2; exit 1; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
installed() { dpkg-query -W -f='${Status}' tovix 2>/dev/null | grep -q "install ok installed"; }
apt() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"
}

app_id=io.github.tovix.Tovix
version=$(sed -n 's/^project(Tovix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
cleanup() {
  if installed || dpkg-query -W tovix >/dev/null 2>&1; then apt purge tovix >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== The package"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = tovix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not the project's $version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 qt6-qpa-plugins; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

echo "== Validators"
dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
desktop-file-validate "$share/applications/$app_id.desktop"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
# The newest release that AppStream lists and the manual page's header name the package's version.
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$share/metainfo/$app_id.metainfo.xml" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest AppStream release is $newest, not $version"
for page in tovix tovix-table; do
  zcat "$share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"Tovix $version\"" ||
    fail "the manual page of $page does not name Tovix $version"
  zcat "$share/man/man1/$page.1.gz" | groff -t -man -Tutf8 -ww -z 2>"$work/groff.err"
  [ ! -s "$work/groff.err" ] || { cat "$work/groff.err" >&2; fail "the manual page of $page has warnings"; }
done

echo "== Installing"
# A copy left by an interrupted run would make apt-get skip the install of the same version.
if installed; then apt purge tovix; fi
apt install --no-install-recommends "./$deb"
for f in /usr/bin/tovix /usr/bin/tovix-table "/usr/share/applications/$app_id.desktop" \
    "/usr/share/metainfo/$app_id.metainfo.xml" "/usr/share/mime/packages/$app_id.xml" \
    /usr/share/man/man1/tovix.1.gz /usr/share/man/man1/tovix-table.1.gz; do
  [ -f "$f" ] || fail "$f is not installed"
done
for size in 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" ] || fail "no ${size}px icon"
done
# The desktop database (desktop-file-utils' trigger) now offers Tovix for saves.
grep -q "^application/x-europa-universalis-save=.*$app_id.desktop" \
  /usr/share/applications/mimeinfo.cache || fail "the desktop database does not list Tovix"

echo "== The installed tovix-table"
/usr/bin/tovix-table --tsv --names examples/config/text.csv examples/sample.eug > "$work/out.tsv"
cmp "$work/out.tsv" tests/tools/sample_expected.tsv || fail "tovix-table's table differs"
# Installed in /usr/bin, it finds the game's names two folders above the save.
mkdir -p "$work/game/config" "$work/game/scenarios/save"
cp examples/config/text.csv "$work/game/config/"
cp examples/sample.eug "$work/game/scenarios/save/"
(cd "$work/game/scenarios" && /usr/bin/tovix-table --tsv save/sample.eug) > "$work/found.tsv"
cmp "$work/found.tsv" tests/tools/sample_expected.tsv || fail "names were not found above the save"

echo "== The installed viewer, started from its desktop entry"
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop" | sed 's/ *%[fFuU]//g')
mkdir -p "$work/home"
# shellcheck disable=SC2086 # the Exec line is split into words, as a launcher does
(cd "$work" && env -u QT_QPA_PLATFORM HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  xvfb-run -a -n "${TOVIX_DISPLAY_NUMBER:-99}" -s "-screen 0 1024x768x24 -nolisten tcp" \
  sh "$repo/tools/viewer-smoke.sh" $exec_line)

echo "== Removing"
apt purge tovix
! installed || fail "tovix is still installed"
[ ! -e /usr/bin/tovix ] || fail "/usr/bin/tovix is left behind"
echo "The package is sound."
