#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tovix and runs every test: the normal build (viewer included, GUI tests offscreen), then
# the core again under AddressSanitizer and UndefinedBehaviorSanitizer, once built by clang and
# once by GCC. Fails on the first failure.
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

# The core and tovix-table once more with the sanitizers, built by clang and by GCC: the two
# instrument differently and take different code as constant expressions, so code that only one
# of them builds or checks cleanly fails here; any report fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for cxx in clang++ g++; do
  case $cxx in clang++) dir=build-sanitize-clang ;; *) dir=build-sanitize-gcc ;; esac
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTOVIX_BUILD_GUI=OFF -DTOVIX_BUILD_TESTS=ON \
    -DCMAKE_CXX_COMPILER="$cxx" \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake --build "$dir" -j "$jobs"
  python3 tools/test_limits.py "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
