#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of the core with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) into build-fuzz and runs each for a bounded time.
#
#   sh tools/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60); TARGET is one of loading, scanner, nametable,
# numbers, celltext (default: all). Seeds come from the examples, the test fixtures and
# tovix_make_seeds; inputs that libFuzzer finds are kept in build-fuzz/corpus/TARGET for the next
# run, and any crash, hang or failed check is left in build-fuzz/artifacts/TARGET and fails the
# run.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-loading scanner nametable numbers celltext}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTOVIX_BUILD_GUI=OFF -DTOVIX_BUILD_TESTS=OFF -DTOVIX_BUILD_FUZZ=ON -DTOVIX_FUZZ_LIBFUZZER=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" --target tovix_fuzz -j 2

# Seeds: generated ones plus the sample save, the name tables and the fixtures.
seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/tovix_make_seeds" "$seeds"
for f in examples/*.eug tests/fixtures/*/*.eug; do
  [ -f "$f" ] || continue
  cp "$f" "$seeds/loading/"
  cp "$f" "$seeds/scanner/"
done
for f in examples/config/*.csv tests/fixtures/*/*.csv tests/fixtures/*/config/*.csv; do
  [ -f "$f" ] || continue
  cp "$f" "$seeds/nametable/$(echo "$f" | tr / _)"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=""
for t in $targets; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  opts=""
  [ -f "fuzz/$t.dict" ] && opts="-dict=fuzz/$t.dict"
  # The scanner's model erases consumed text from the front; shorter inputs keep it quick.
  [ "$t" = scanner ] && opts="$opts -max_len=16384"
  log=$build/fuzz_$t.log
  echo "== fuzz_$t for $seconds s"
  # shellcheck disable=SC2086
  if "$build/fuzz/fuzz_$t" "$corpus" "$seeds/$t" $opts -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "   ok: ${runs:-?} executions, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "   FAILED; see $log and $artifacts"
    tail -n 30 "$log"
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing failed:$failed"
  exit 1
fi
