#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The core in WebAssembly: builds, with emscripten and the project's own CMake, the Qt-free core,
# tovix-table.js (the command line run by node) and the binding module for the page, in build-web/
# (BUILD_WEB). Installs Debian's emscripten when it is missing and the script runs as root.
#
#   sh tools/web.sh --build-only    build, nothing more
#   sh tools/web.sh --test          build, then run tovix-table.js and the binding under node against
#                                   the native tovix-table (tools/web_test.py; CI's web stage);
#                                   the native one from build/ (NATIVE_BUILD), built when missing
set -eu
cd "$(dirname "$0")/.."

mode=${1:-}
case $mode in
  --build-only | --test) ;;
  *)
    echo "usage: sh tools/web.sh --build-only | --test (the page that 'sh tools/web.sh' serves comes later)" >&2
    exit 64
    ;;
esac

build=${BUILD_WEB:-build-web}

if ! command -v emcmake >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  if [ "$(id -u)" != 0 ]; then
    echo "tools/web.sh needs the Debian packages emscripten and nodejs (run it as root to install them)" >&2
    exit 1
  fi
  echo "Installing: emscripten nodejs"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends emscripten nodejs
fi

# Debian's emscripten runs its own JavaScript (the optimiser, the JS minifier) with the system's
# node, which finds Debian's packaged node modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVIX_BUILD_GUI=OFF \
  -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF -DTOVIX_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target tovix-table tovix-web
echo "Built: $build/tools/tovix-table/tovix-table.js, $build/src/web/tovix-web.js"

if [ "$mode" = --test ]; then
  native=${NATIVE_BUILD:-build}
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIX_BUILD_GUI=OFF \
      -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF >/dev/null
  fi
  cmake --build "$native" -j "$(nproc 2>/dev/null || echo 2)" --target tovix-table
  exec python3 tools/web_test.py --native "$native/tools/tovix-table/tovix-table" \
    --web "$build/tools/tovix-table/tovix-table.js" --binding "$build/src/web/tovix-web.js"
fi
