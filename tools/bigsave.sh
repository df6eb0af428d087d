#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark, not a test: generates a save of about MEGABYTES MiB (default 1024) with many
# countries in a scratch folder, loads and scans it under /usr/bin/time -v and reports the peak
# resident memory against the file's size: once with CR LF line ends (read as it is), once with
# LF line ends (rewritten in place), and once loaded twice in a row as a refresh does.
#
#   sh tools/bigsave.sh [MEGABYTES] [SCRATCH]
#
# SCRATCH (default build-bigsave) holds the generated saves while they are measured; they are
# removed afterwards. BUILD names the build folder to use (default build-bench, Release).
set -eu
cd "$(dirname "$0")/.."

mb=${1:-1024}
scratch=${2:-build-bigsave}
build=${BUILD:-build-bench}

if [ ! -x /usr/bin/time ]; then
  echo "needs GNU time as /usr/bin/time (Debian package: time)" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIX_BUILD_GUI=OFF \
    -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target tovix_bigsave -j 2 >/dev/null
exe=$build/fuzz/tovix_bigsave
mkdir -p "$scratch"

# measure LABEL FILE LOADS
measure() {
  /usr/bin/time -v "$exe" scan "$2" "$3" 2>"$scratch/time.txt" | sed 's/^/    /'
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$scratch/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): *//p' "$scratch/time.txt")
  bytes=$(wc -c <"$2")
  awk -v l="$1" -v kb="$kb" -v b="$bytes" -v w="$wall" 'BEGIN {
    printf "%s: file %.0f MiB, peak RSS %.0f MiB = %.2f x the file, wall %s\n",
           l, b / 1048576, kb / 1024, kb * 1024 / b, w }'
}

for ends in crlf lf; do
  save=$scratch/big-$ends.eug
  flag=""
  [ "$ends" = lf ] && flag=--lf
  # shellcheck disable=SC2086
  "$exe" generate "$save" "$mb" $flag | sed 's/^/    /'
  measure "$ends, one load" "$save" 1
  measure "$ends, two loads" "$save" 2
  rm -f "$save"
done
rm -f "$scratch/time.txt"
rmdir "$scratch" 2>/dev/null || true
