#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Tovix in the browser: builds, with emscripten and the project's own CMake, the Qt-free core,
# tovix-table.js (the command line run by node), the binding module and the page's site, in
# build-web/ (BUILD_WEB; the site in build-web/site, zipped as build-web/tovix-VERSION-web.zip).
# Installs Debian's emscripten when it is
# missing and the script runs as root.
#
#   sh tools/web.sh [--port N]      build, then serve the site on 127.0.0.1 (port 8080 by default)
#   sh tools/web.sh --serve-only [--port N]   serve the site built before
#   sh tools/web.sh --build-only    build, nothing more
#   sh tools/web.sh --test          build, then run tovix-table.js and the binding under node against
#                                   the native tovix-table (tools/web_test.py), then the page in
#                                   headless Chromium (tools/web_page_test.cjs); CI's web stage.
#                                   The native one from build/ (NATIVE_BUILD), built when missing
set -eu
cd "$(dirname "$0")/.."

usage() {
  echo "usage: sh tools/web.sh [--serve-only] [--port N] | --build-only | --test" >&2
  exit 64
}

mode=serve
port=8080
build_site=yes
while [ $# -gt 0 ]; do
  case $1 in
    --build-only | --test) mode=$1 ;;
    --serve-only) build_site=no ;;
    --port)
      [ $# -ge 2 ] || usage
      port=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
case $port in
  '' | *[!0-9]*) usage ;;
esac

build=${BUILD_WEB:-build-web}

serve() {
  if [ ! -f "$build/site/index.html" ]; then
    echo "tools/web.sh: no site in $build/site: run 'sh tools/web.sh' or '--build-only' first" >&2
    exit 1
  fi
  echo "Tovix in the browser: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$build/site" "$port"
}

if [ "$mode" = serve ] && [ "$build_site" = no ]; then
  serve
fi

# Installs Debian's packages "$@" as root; anyone else is told to.
install_packages() {
  if [ "$(id -u)" != 0 ]; then
    echo "tools/web.sh needs the Debian packages $* (run it as root to install them)" >&2
    exit 1
  fi
  echo "Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "$@"
}

if ! command -v emcmake >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  install_packages emscripten nodejs
fi

# Debian's emscripten runs its own JavaScript (the optimiser, the JS minifier) with the system's
# node, which finds Debian's packaged node modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVIX_BUILD_GUI=OFF \
  -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF -DTOVIX_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target tovix-table tovix-web tovix-site \
  tovix-web-zip
echo "Built: $build/tools/tovix-table/tovix-table.js, $build/src/web/tovix-web.js, the site in" \
  "$build/site and its download $build/tovix-*-web.zip"

if [ "$mode" = serve ]; then
  serve
fi

if [ "$mode" = --test ]; then
  native=${NATIVE_BUILD:-build}
  if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIX_BUILD_GUI=OFF \
      -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF >/dev/null
  fi
  cmake --build "$native" -j "$(nproc 2>/dev/null || echo 2)" --target tovix-table
  python3 tools/web_test.py --native "$native/tools/tovix-table/tovix-table" \
    --web "$build/tools/tovix-table/tovix-table.js" --binding "$build/src/web/tovix-web.js"

  # The page in headless Chromium: Debian's chromium, driven by playwright-core at the version
  # that tools/webpage/package-lock.json pins (no browser of its own is downloaded).
  if [ ! -x /usr/bin/chromium ]; then
    install_packages chromium
  fi
  (cd tools/webpage && npm ci --no-audit --no-fund --loglevel=error)
  # The page as the download holds it, unzipped.
  unzipped=$(mktemp -d)
  trap 'rm -rf "$unzipped"' EXIT
  python3 -m zipfile -e "$build"/tovix-*-web.zip "$unzipped"
  TOVIX_SITE="$unzipped/tovix-web" TOVIX_NATIVE="$native/tools/tovix-table/tovix-table" \
    node --test --test-concurrency=1 tools/webpage/page_test.cjs
fi
