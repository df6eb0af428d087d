#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmarks tovix-table and the viewer against the floor (tovix-floor) and the peer (the jomini
# parser) on generated saves of about 5, 50 and 200 MB and one of 20,000 small countries, checks
# that all three agree, and writes the result table to docs/performance.md.
#
#   sh bench/run.sh            (RUNS=10 timed runs each; the peer gets fewer, it is slow)
#   sh bench/run.sh --quick    (a short run, under two minutes: the 5 MB and 20,000-country saves
#                               and the viewer's driver, each figure beside the committed one in
#                               docs/performance.md, flagged when more than 15 % worse; writes
#                               nothing)
#
# BUILD names the Release build folder (default build-perf); SCRATCH the folder for the
# generated saves (default /tmp/tovix-bench; about 300 MB, kept for the next run). Needs
# hyperfine, GNU time, Node.js with npm and python3: missing Debian packages are installed when
# run as root.
set -eu
cd "$(dirname "$0")/.."

build=${BUILD:-build-perf}
scratch=${SCRATCH:-/tmp/tovix-bench}

missing=""
command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
[ -x /usr/bin/time ] || missing="$missing time"
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
if [ -n "$missing" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "bench/run.sh needs the Debian packages:$missing" >&2
    exit 1
  fi
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIX_BUILD_GUI=ON \
    -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_FUZZ=OFF -DTOVIX_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j 2 --target tovix-table tovix-floor tovix-limit-huge tovix-limit-plain \
  tovix-viewer-bench >/dev/null
if [ "${1:-}" = --quick ]; then
  exec python3 bench/run.py --build "$build" --scratch "$scratch" --out docs/performance.md --quick
fi
[ -d bench/peers/jomini/node_modules/jomini ] || sh bench/peers/jomini/install.sh

exec python3 bench/run.py --build "$build" --scratch "$scratch" --runs "${RUNS:-10}" \
  --out docs/performance.md
