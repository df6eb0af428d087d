#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the viewer and starts it from the examples folder with the sample save open, so that
# its open dialog offers the saves there and the sample name table beside the program gives the
# countries their names.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tovix
cd examples
exec ../build/bin/tovix sample.eug
