#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the README's pictures under Xvfb. docs/screenshot.png: the sample save loaded, sorted
# by treasury (descending), two countries marked, major powers in bold. docs/changes.png: the
# same after the game saved again (examples/sample-later.eug), with the change markers.
# docs/filter.png: that table filtered by "ma". docs/history.png: the chart of a short generated
# campaign (six saves, five months apart), three countries marked.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tovix-screenshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tools/tovix-screenshot examples/sample.eug docs/screenshot.png \
  --press-header 4 --press-header 4 --mark MIN --mark ALH
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tools/tovix-screenshot examples/sample.eug docs/changes.png \
  --press-header 4 --press-header 4 --mark MIN --mark ALH --then examples/sample-later.eug
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tools/tovix-screenshot examples/sample.eug docs/filter.png \
  --press-header 4 --press-header 4 --mark MIN --then examples/sample-later.eug --filter ma
campaign=$(mktemp -d)
trap 'rm -rf "$campaign"' EXIT
python3 tools/gen_sample.py --out "$campaign" --campaign 6
xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tools/tovix-screenshot "$campaign/campaign-6.eug" docs/history.png \
  --mark MIN --mark ULA --mark YRN --add "$campaign/campaign-3.eug" \
  --add "$campaign/campaign-1.eug" --add "$campaign/campaign-5.eug" \
  --add "$campaign/campaign-2.eug" --add "$campaign/campaign-4.eug" --chart Treasury
echo "wrote docs/screenshot.png, docs/changes.png, docs/filter.png and docs/history.png"
