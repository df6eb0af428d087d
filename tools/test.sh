#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tovix and runs every test: the normal build (viewer included, GUI tests offscreen), then
# the core again under AddressSanitizer and UndefinedBehaviorSanitizer. Fails on the first failure.
set -eu
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# The project's own C++ sources keep one format (.clang-format).
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIX_BUILD_GUI=ON -DTOVIX_BUILD_TESTS=ON -DTOVIX_WERROR=ON
cmake --build build -j "$jobs"
python3 tools/test_limits.py build
ctest --test-dir build --output-on-failure -j "$jobs"

# The core and tovix-table once more with the sanitizers; any report fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOVIX_BUILD_GUI=OFF -DTOVIX_BUILD_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-sanitize -j "$jobs"
python3 tools/test_limits.py build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
