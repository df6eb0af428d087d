#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tovix for 64-bit Windows on Debian 12 (MinGW-w64 cross compilers), runs its tests under
# Wine, checks the viewer under Wine with Xvfb and makes the download tovix-VERSION-win64.zip.
#
#   sh tools/windows/build.sh
#
# Run as root (or with sudo at hand) on a machine that may lack the packages: they are installed.
# Qt for MinGW-w64 is taken from, in this order: TOVIX_QT_MINGW; ../shared/qt6-mingw64 beside
# the repository; the cache (TOVIX_WIN_CACHE, default ~/.cache/tovix-windows). When none has it,
# Qt is built into the cache from Debian's own source (tools/windows/qt6-mingw64.build.sh, about
# an hour on two cores) unless TOVIX_QT_BUILD=no.
#
# Other settings: TOVIX_WIN_BUILD (build folder, default build-win), TOVIX_WIN_DISPLAY (the X
# display number for Xvfb, default 16), TOVIX_REQUIRE_WINDOWS=1 (a stage that cannot run fails
# instead of being skipped). The Wine prefix lives in the build folder; ~/.wine is never touched.
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)
started=$(date +%s)

say() { printf "windows: %s\n" "$*"; }
# The stage cannot run here: one line, and a failure only where it is required.
cannot_run() {
  say "stage skipped: $*"
  if [ "${TOVIX_REQUIRE_WINDOWS:-0}" = 1 ]; then exit 1; fi
  exit 0
}
fail() {
  say "FAILED: $*"
  exit 1
}
# watch_viewer PID CHECK: waits up to 30 s until the shell command CHECK succeeds or the viewer
# started as PID has ended, then ends the viewer; prints yes when CHECK succeeded, else no.
watch_viewer() {
  seen=no
  for _ in $(seq 150); do
    if eval "$2"; then seen=yes; break; fi
    kill -0 "$1" 2>/dev/null || break
    sleep 0.2
  done
  wine taskkill /IM tovix.exe </dev/null >/dev/null 2>&1 || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.2; done
  kill "$1" 2>/dev/null || true
  echo "$seen"
}

# 1. Packages: compilers, Wine, GoogleTest's source, the host's Qt tools, Xvfb, fonts, and Python
# to pack the application icon (tools/icons/make_ico.py).
packages="cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest
  qt6-base-dev qt6-base-dev-tools xvfb xauth x11-utils fonts-liberation mingw-w64-x86-64-dev
  python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then as_root=""
  elif command -v sudo >/dev/null 2>&1; then as_root="sudo"
  else cannot_run "missing packages:$missing (run as root)"
  fi
  say "installing:$missing"
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# 2. Qt for MinGW-w64.
cache=${TOVIX_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovix-windows}
is_qt() { [ -n "$1" ] && [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/bin/Qt6Widgets.dll" ]; }
qt=""
if [ -n "${TOVIX_QT_MINGW:-}" ]; then
  is_qt "$TOVIX_QT_MINGW" || cannot_run "TOVIX_QT_MINGW=$TOVIX_QT_MINGW holds no Qt for MinGW-w64"
  qt=$(cd "$TOVIX_QT_MINGW" && pwd)
fi
for candidate in "$root/../shared/qt6-mingw64" "$cache/qt6-mingw64"; do
  if [ -z "$qt" ] && is_qt "$candidate"; then qt=$(cd "$candidate" && pwd); fi
done
if [ -z "$qt" ]; then
  if [ "${TOVIX_QT_BUILD:-yes}" = no ]; then cannot_run "no Qt for MinGW-w64 (TOVIX_QT_MINGW, ../shared/qt6-mingw64, $cache) and TOVIX_QT_BUILD=no"; fi
  say "building Qt for MinGW-w64 into $cache/qt6-mingw64 (about an hour)"
  mkdir -p "$cache"
  WORK="$cache/qt6-src" sh tools/windows/qt6-mingw64.build.sh "$cache/qt6-mingw64" >"$cache/qt6-build.log" 2>&1 ||
    fail "building Qt, see $cache/qt6-build.log"
  is_qt "$cache/qt6-mingw64" || fail "the Qt build left no usable Qt in $cache/qt6-mingw64"
  qt="$cache/qt6-mingw64"
fi
say "Qt: $qt"

build=${TOVIX_WIN_BUILD:-build-win}
mkdir -p "$build"
build=$(cd "$build" && pwd)
toolchain="$root/cmake/mingw-w64.cmake"

# 3. GoogleTest from Debian's source, for MinGW (cached per version).
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest="$cache/googletest-$gtest_version-mingw"
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  say "building GoogleTest $gtest_version for MinGW-w64"
  rm -rf "$build/googletest"
  cmake -G Ninja -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/googletest" -j 2 >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi

# 4. Wine: a prefix of our own, a wrapper that runs programs with the DLLs they need, and a
# display. Windows paths of files here are on drive Z:, Wine's view of /.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
runtime_dirs=""
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  file=$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)
  [ -f "$file" ] || fail "the MinGW-w64 runtime $dll is missing"
  runtime_dirs="$runtime_dirs;$(winpath "$(dirname "$(realpath "$file")")")"
done
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win64
# Wine in a time zone with daylight saving, so that local time is not UTC for the tests of the
# file age. Set for the whole stage: the first program started under another zone than the
# prefix's waits while Wine updates the zone, longer than ctest lets a program list its tests.
export TZ="${TOVIX_WIN_TZ:-Europe/Berlin}"
# No Mono or Gecko, and no menu builder: shortcuts made in a prefix (the installer's) put
# nothing in this machine's own menus. Groups of DLLs are separated by ";".
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_run="$build/wine-run"
cat >"$wine_run" <<EOF
#!/bin/sh
# Runs a program of this build under Wine, with Qt's and the MinGW runtime's DLLs on its path.
export WINEPREFIX=$(quote "$WINEPREFIX") WINEDEBUG=-all WINEDLLOVERRIDES=$(quote "$WINEDLLOVERRIDES")
export WINEPATH=$(quote "$(winpath "$qt/bin")$runtime_dirs") QT_PLUGIN_PATH=$(quote "$(winpath "$qt/plugins")")
exec wine "\$@"
EOF
chmod +x "$wine_run"

display=":${TOVIX_WIN_DISPLAY:-16}"
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
DISPLAY="$display" xwininfo -root >/dev/null 2>&1 && fail "the X display $display is in use (TOVIX_WIN_DISPLAY picks another)"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$build/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do
  xwininfo -root >/dev/null 2>&1 && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start on $display (see $build/xvfb.log)"
  sleep 0.2
done

# A fresh prefix is made once, and Wine is let finish setting it up (which goes on in the
# background after wineboot returns). Then the prefix's server stays up for the whole stage,
# started with no pipe of ours open, so that the programs that ctest runs end when they end (a
# server that a test started would keep the test's output open).
mkdir -p "$WINEPREFIX"
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot"
  wineserver -w </dev/null >/dev/null 2>&1 || true
fi
wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver"
wine cmd /c exit </dev/null >/dev/null 2>&1 || fail "wine cannot start a program"
# Windows has Arial; Wine draws it with the metric-compatible Liberation Sans.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f \
  </dev/null >/dev/null 2>&1

# 5. Cross-build: core, tovix-table, the viewer and the tests, warnings as errors.
say "building in $build"
cmake -G Ninja -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$qt;$gtest" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_run" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DTOVIX_BUILD_GUI=ON -DTOVIX_BUILD_TESTS=ON -DTOVIX_WERROR=ON \
  -DTOVIX_BUILD_BENCH=OFF -DTOVIX_BUILD_FUZZ=OFF -DTOVIX_TEST_TIMEOUT=300 >"$build/configure.log" ||
  fail "configure, see $build/configure.log"
cmake --build "$build" -j 2 || fail "build"

# 6. Every test under Wine.
# Left out: the GUI tests that measure text in pixels. Under Wine, Qt draws text rendered into an
# image as empty boxes and measures it wider than on Linux (on screen it is right), so the bold
# cell, the fitted window width, the about box's credit line and the status texts that fit the
# panel differ.
wine_pixel_tests='GridTest\.CellsShowBoldMajorsLeftNamesAndTheMark|GridTest\.AboutBoxIsModalAndShowsTheSameTextsEachTime'
wine_pixel_tests="$wine_pixel_tests"'|MainFormTest\.SizeColumnsFitsTheTextsAndTheWindow|MainFormTest\.EveryColumnFitsOnFirstOpenAndTheWindowKeepsItsWidth'
wine_pixel_tests="$wine_pixel_tests"'|StatusFitTest\..*'
say "tests under Wine"
# Qt's file dialog would keep its state here; Tovix must not write it (this prefix's own key,
# made afresh so that the check after the viewer's sees only this run).
qt_dialog_key='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
wine reg delete "$qt_dialog_key" /f </dev/null >/dev/null 2>&1 || true
# ctest gives each program 30 s (DISCOVERY_TIMEOUT) to list its tests, and the first start of a
# program in a fresh prefix (Wine loading its DLLs and plugins) is the slowest: each is started
# once here.
find "$build/tests" -name '*_test.exe' | while read -r program; do
  "$wine_run" "$program" --gtest_list_tests </dev/null >/dev/null 2>&1 || true
done
# A test that fails or times out runs once more. Now and then Wine itself lets a test process
# down: one hung on its way out after its test had passed ("[  PASSED  ] 1 test", then no exit
# for 60 s), another ended after 0.02 s without printing a line, and passed five times in a row
# when run again. A test that really fails fails twice; the Linux stage before this one runs
# every test once, with no second chance.
ctest --test-dir "$build" --output-on-failure -j 2 --repeat until-pass:2 \
  -E "^($wine_pixel_tests)\$" || fail "tests under Wine"

# 7. The viewer: the real main window opens the sample through its open dialog and stores its
# Windows path in the registry.
say "viewer under Wine"
sample=$(winpath "$root/examples/sample.eug")
wine reg delete 'HKCU\TOVIX' /f </dev/null >/dev/null 2>&1 || true
"$wine_run" "$build/tests/windows/tovix_viewer_check.exe" "$sample" </dev/null || fail "the viewer check"
stored=$(wine reg query 'HKCU\TOVIX' /v LoadPath </dev/null 2>/dev/null | tr -d '\r')
printf "%s\n" "$stored"
printf "%s\n" "$stored" | grep -Fqx "    LoadPath    REG_SZ    $sample" ||
  fail "LoadPath is not $sample as REG_SZ"
say "Qt's settings after the tests and the viewer:"
wine reg query 'HKCU\Software\QtProject' /s </dev/null 2>/dev/null | tr -d '\r' || true
if wine reg query "$qt_dialog_key" </dev/null >/dev/null 2>&1; then
  fail "something wrote Qt's file dialog settings ($qt_dialog_key)"
fi

# The same for a save in a folder whose name the ANSI code page (Wine's is 1252) cannot hold,
# "Сохранения" (saves, in Russian), given on the command line as the viewer takes its file; the
# check also refreshes it and exports beside a folder of that name. Wine reads the arguments by
# the locale's character set: UTF-8.
wide_dir="$build/wide-path/$(printf '\320\241\320\276\321\205\321\200\320\260\320\275\320\265\320\275\320\270\321\217')"
mkdir -p "$wide_dir"
cp examples/sample.eug "$wide_dir/sample.eug"
wide_sample=$(winpath "$wide_dir/sample.eug")
say "viewer under Wine, a path outside the code page"
wine reg delete 'HKCU\TOVIX' /f </dev/null >/dev/null 2>&1 || true
LC_ALL=C.UTF-8 "$wine_run" "$build/tests/windows/tovix_viewer_check.exe" "$wide_sample" </dev/null ||
  fail "the viewer check with a path outside the code page"

# tovix.exe FILE with that path: the save opens at start, and its path is stored as it is spelt.
say "tovix.exe FILE under Wine, a path outside the code page"
wine reg delete 'HKCU\TOVIX' /f </dev/null >/dev/null 2>&1 || true
(LC_ALL=C.UTF-8 exec "$wine_run" "$build/bin/tovix.exe" "$wide_sample" </dev/null >"$build/tovix-file.log" 2>&1) &
viewer=$!
opened=$(watch_viewer "$viewer" "wine reg query 'HKCU\\TOVIX' /v LoadPath </dev/null >/dev/null 2>&1")
[ "$opened" = yes ] || fail "tovix.exe did not open and store $wide_dir/sample.eug (see $build/tovix-file.log)"
# The registry's own export (UTF-16) shows the value's characters whatever the console's code page.
rm -f "$build/tovix-file.reg"
wine reg export 'HKCU\TOVIX' "$(winpath "$build/tovix-file.reg")" </dev/null >/dev/null 2>&1 ||
  fail "reg export"
stored=$(iconv -f UTF-16 -t UTF-8 "$build/tovix-file.reg" | tr -d '\r' | grep '^"LoadPath"=' || true)
printf "%s\n" "$stored"
[ "$stored" = "\"LoadPath\"=\"$(printf '%s' "$wide_sample" | sed 's/\\/\\\\/g')\"" ] ||
  fail "LoadPath is not $wide_sample"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# The viewer answers --version on the standard output it was given, and starts no window: a
# message box instead would wait here until the time limit.
say "tovix.exe --version under Wine"
answer=$(timeout 120 "$wine_run" "$build/bin/tovix.exe" --version </dev/null 2>/dev/null | tr -d '\r')
printf "%s\n" "$answer"
[ "$answer" = "Tovix $version" ] || fail "tovix.exe --version printed \"$answer\""

# 8. The download: everything in one folder Tovix\, so that unzipping it into the game's folder
# mixes nothing with the game's own files (its readme among them).
zip="$build/tovix-$version-win64.zip"
stage="$build/zip"
top="$stage/Tovix"
rm -rf "$stage" "$zip"
mkdir -p "$top/platforms" "$top/styles"
x86_64-w64-mingw32-strip -o "$top/tovix.exe" "$build/bin/tovix.exe"
x86_64-w64-mingw32-strip -o "$top/tovix-table.exe" "$build/tools/tovix-table/tovix-table.exe"
# The DLLs as built carry their debugging sections and symbols (Qt6Core 9.5 MB, 6.5 MB without,
# libstdc++ 24 MB): what the loader needs, the export table, stays.
strip_dll() { x86_64-w64-mingw32-strip --strip-unneeded -o "$2" "$1" || fail "strip $1"; }
for dll in Qt6Core Qt6Gui Qt6Widgets; do strip_dll "$qt/bin/$dll.dll" "$top/$dll.dll"; done
strip_dll "$qt/plugins/platforms/qwindows.dll" "$top/platforms/qwindows.dll"
strip_dll "$qt/plugins/styles/qwindowsvistastyle.dll" "$top/styles/qwindowsvistastyle.dll"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  strip_dll "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$top/$dll"
done
sed 's/$/\r/' "$build/tools/windows/README.txt" >"$top/README.txt"
{
  cat tools/windows/LICENSES.head.txt
  echo "==== GNU Lesser General Public License, version 3 (Qt) ===="
  cat /usr/share/common-licenses/LGPL-3
  echo
  echo "==== GNU General Public License, version 3 (part of the LGPL above; GCC's runtime) ===="
  cat /usr/share/common-licenses/GPL-3
  echo
  echo "==== GCC runtime libraries (libstdc++, libgcc): Debian's copyright file ===="
  cat /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
  echo
  echo "==== MinGW-w64 (libwinpthread): Debian's copyright file ===="
  cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
} | sed 's/$/\r/' >"$top/LICENSES.txt"
# Nothing shipped keeps a debugging section, and both programs keep their resources (icon,
# version, the viewer's manifest) through the stripping.
for file in $(cd "$top" && find . -name '*.dll' -o -name '*.exe'); do
  sections=$(x86_64-w64-mingw32-objdump -h "$top/$file") || fail "objdump $file"
  if printf '%s\n' "$sections" | grep -q ' \.debug_'; then fail "$file keeps debugging sections"; fi
  case $file in
    *.exe) printf '%s\n' "$sections" | grep -q ' \.rsrc ' || fail "$file has no resources" ;;
  esac
done
(cd "$stage" && cmake -E tar cf "$zip" --format=zip -- Tovix)
say "$zip:"
(cd "$stage" && find . -type f -printf '%10s  %P\n' | sort -k2)

# 9. The download works on its own: unzipped into a folder that stands for the game's (with the
# game's name table), inside Wine, with no other DLLs on the path, tovix.exe comes up, and
# logs nothing about its DPI setting (the manifest's agrees with Qt's); tovix-table.exe finds the
# game's names from its own folder for a save kept elsewhere.
say "the download under Wine"
unzipped="$WINEPREFIX/drive_c/tovix-zip-test"
rm -rf "$unzipped"
mkdir -p "$unzipped/config"
outside=$(cmake -E tar tf "$zip" | grep -v '^Tovix/' || true)
[ -z "$outside" ] || fail "the zip holds more than the folder Tovix: $outside"
(cd "$unzipped" && cmake -E tar xf "$zip")
cp examples/config/text.csv "$unzipped/config/"
save_elsewhere="$WINEPREFIX/drive_c/tovix-saves"
rm -rf "$save_elsewhere"
mkdir -p "$save_elsewhere"
cp examples/sample.eug "$save_elsewhere/"
found=$(cd "$unzipped" && env -u WINEPATH wine 'C:\tovix-zip-test\Tovix\tovix-table.exe' --csv \
  'C:\tovix-saves\sample.eug' </dev/null 2>&1) || fail "tovix-table.exe from the zip: $found"
named=$(cd "$unzipped" && env -u WINEPATH wine 'C:\tovix-zip-test\Tovix\tovix-table.exe' --csv \
  --names 'C:\tovix-zip-test\config\text.csv' 'C:\tovix-saves\sample.eug' </dev/null 2>&1) ||
  fail "tovix-table.exe --names from the zip: $named"
[ "$found" = "$named" ] || fail "tovix-table.exe in Tovix\\ did not take the game's config\\text.csv"
say "tovix-table.exe in Tovix\\ found the names in the game's config\\text.csv"

title="Ulmar's Tovix $version"
(cd "$unzipped" && exec env -u WINEPATH -u QT_PLUGIN_PATH QT_FORCE_STDERR_LOGGING=1 \
  wine 'C:\tovix-zip-test\Tovix\tovix.exe' 'C:\tovix-saves\sample.eug' \
  </dev/null >"$build/zip-test.log" 2>&1) &
viewer=$!
up=$(watch_viewer "$viewer" 'xwininfo -root -tree 2>/dev/null | grep -Fq "\"$title\""')
[ "$up" = yes ] || fail "tovix.exe from the zip did not come up (see $build/zip-test.log)"
say "tovix.exe from the zip came up"
if grep -E 'qt\.qpa\.window|DpiAwareness' "$build/zip-test.log"; then
  fail "tovix.exe logged about its DPI awareness (see $build/zip-test.log)"
fi

say "passed in $(($(date +%s) - started)) s; the download is $zip"
