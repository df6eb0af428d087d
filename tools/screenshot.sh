#!/bin/sh
# Renders docs/screenshot.png: the viewer under Xvfb with the sample save loaded, sorted by
# treasury (descending), two countries marked, major powers in bold.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tovix-screenshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tools/tovix-screenshot examples/sample.eug docs/screenshot.png \
  --press-header 4 --press-header 4 --mark MIN --mark ALH
echo "wrote docs/screenshot.png"
