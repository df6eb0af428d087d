#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing Tovix needs on Debian 12, skipping what is already there.
# Run as root (or through sudo).
set -eu

# tzdata: the chart's file-time axis is tested on a clock that changes (Europe/Berlin).
# Building and proving the Debian package (tools/package.sh): CPack's dependency scan, the two
# validators, the manual page check, and a window manager for starting the installed viewer.
package_tools="dpkg-dev file desktop-file-utils appstream groff-base openbox wmctrl"

packages="build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth fonts-liberation fonts-dejavu-core
  tzdata"

missing=""
for p in $packages $package_tools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
