#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tovix for 64-bit Windows on Debian 12 (MinGW-w64 cross compilers), runs its tests under
# Wine, checks the viewer under Wine with Xvfb, makes the downloads tovix-VERSION-win64.zip and
# tovix-VERSION-win64-setup.exe (NSIS) and proves the installer under Wine in a fresh prefix.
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

# 1. Packages: compilers, Wine, GoogleTest's source, the host's Qt tools, Xvfb, fonts, Python
# to pack the application icon (tools/icons/make_ico.py) and NSIS for the installer.
packages="cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest
  qt6-base-dev qt6-base-dev-tools xvfb xauth x11-utils fonts-liberation mingw-w64-x86-64-dev
  python3 nsis"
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

# 10. The installer, tovix-VERSION-win64-setup.exe: the zip's files for the current user alone
# (tools/windows/installer/tovix.nsi.in). Its lists of files are made from the zip's folder, so
# that it installs exactly the zip's files and its uninstaller removes exactly those.
say "the installer"
installer="$build/installer"
rm -rf "$installer"
mkdir -p "$installer"
winrel() { printf '%s' "$1" | tr / '\\'; }
{
  echo "; Made by tools/windows/build.sh: the files of the zip's folder Tovix\\."
  echo '!macro TovixInstallFiles'
  (cd "$top" && find . -type d | sort) | while read -r dir; do
    rel=${dir#.}
    rel=${rel#/}
    printf '  SetOutPath "$INSTDIR%s"\n' "${rel:+\\$(winrel "$rel")}"
    (cd "$top/$rel" && find . -maxdepth 1 -type f | sort) | while read -r file; do
      printf '  File "%s"\n' "$top/${rel:+$rel/}${file#./}"
    done
  done
  echo '!macroend'
  echo '!macro TovixRemoveFiles'
  (cd "$top" && find . -type f | sort) | while read -r file; do
    printf '  Delete "$INSTDIR\\%s"\n' "$(winrel "${file#./}")"
  done
  (cd "$top" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    printf '  RMDir "$INSTDIR\\%s"\n' "$(winrel "${dir#./}")"
  done
  echo '!macroend'
} >"$installer/files.nsh"
setup="$build/tovix-$version-win64-setup.exe"
rm -f "$setup"
makensis -V2 -DFILES="$installer/files.nsh" -DOUTFILE="$setup" "$build/tools/windows/tovix.nsi" ||
  fail "makensis"
# For the checks of updates below: the same installer under other versions, packed with zlib,
# which takes a seventh of LZMA's time (the script's own compressor gives way to /FINAL).
same_version=$(printf '%s' "$version" | sed 's/[0-9][0-9]*/0&/g')  # 1.03 as 01.003
newer_version=$((${version%%.*} + 1)).0
for other in "$same_version" "$newer_version"; do
  makensis -V1 "-XSetCompressor /FINAL zlib" -DVERSION="$other" -DFILES="$installer/files.nsh" \
    -DOUTFILE="$installer/tovix-$other-setup.exe" "$build/tools/windows/tovix.nsi" ||
    fail "makensis for version $other"
done
say "$setup: $(du -k "$setup" | cut -f1) KiB"

# 11. The installer under Wine, in a fresh prefix of its own, as a player without administrator
# rights installs, updates and removes Tovix. Wine does not enforce rights, so that the install
# is per-user shows in what it leaves alone: HKLM, the machine's folders. HOME is a folder of the
# build, and the prefix's folders that Wine links to HOME (the desktop, the documents) become
# folders of the prefix, so that no shortcut reaches this machine's own desktop; Wine's menu
# builder stays off (WINEDLLOVERRIDES), so none reaches its menus either.
say "the installer under Wine, in a fresh prefix"
wineserver -k </dev/null >/dev/null 2>&1 || true
export WINEPREFIX="$build/wineprefix-setup" HOME="$build/setup-home"
unset WINEPATH QT_PLUGIN_PATH XDG_CONFIG_HOME XDG_DATA_HOME XDG_DESKTOP_DIR
rm -rf "$WINEPREFIX" "$HOME"
mkdir -p "$WINEPREFIX" "$HOME"
wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot for the installer's prefix"
wineserver -w </dev/null >/dev/null 2>&1 || true
find "$WINEPREFIX/drive_c/users" -type l | while read -r link; do rm "$link" && mkdir "$link"; done
wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver"
# The player's folders as Windows names them, and where they are here.
folder() { wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'; }
unix() { winepath -u "$1" 2>/dev/null; }
local_programs="$(folder LOCALAPPDATA)\\Programs"
tovix_dir="$local_programs\\Tovix"
start_menu="$(folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Tovix.lnk"
desktop="$(folder USERPROFILE)\\Desktop\\Tovix.lnk"
[ -d "$(unix "$(folder LOCALAPPDATA)")" ] || fail "no local application data folder in the prefix"
# reg_value KEY [NAME]: the data of KEY's value NAME (its default without NAME), empty when the
# value is not there (reg shows a missing default as "(value not set)"); reg_key KEY: whether the
# key is there.
reg_value() {
  if [ -n "${2:-}" ]; then
    found=$(wine reg query "$1" /v "$2" </dev/null 2>/dev/null) || return 0
    name=$2
  else
    found=$(wine reg query "$1" /ve </dev/null 2>/dev/null) || return 0
    name='(Default)'
  fi
  printf '%s\n' "$found" | tr -d '\r' | while IFS= read -r line; do
    case $line in
      "    (Default)    REG_SZ    (value not set)") ;;
      "    $name    REG_"*) line=${line#"    $name    REG_"}; printf '%s\n' "${line#*    }" ;;
    esac
  done
}
reg_key() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
# reg_export KEY FILE: KEY and all below it, as UTF-8 text. An export fails now and then while
# Wine itself writes below the key; it is tried three times.
reg_export() {
  for _ in 1 2 3; do
    rm -f "$2.utf16"
    if wine reg export "$1" "$(winpath "$2.utf16")" </dev/null >/dev/null 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$2.utf16" | tr -d '\r' >"$2"
      return 0
    fi
    sleep 1
  done
  fail "reg export $1"
}
expect() {  # expect WHAT ACTUAL WANTED
  [ "$2" = "$3" ] || fail "$1 is \"$2\", not \"$3\""
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovix'
classes='HKCU\Software\Classes'
open_command="\"$tovix_dir\\tovix.exe\" \"%1\""
# run_setup EXE ARGS...: runs an installer or uninstaller, EXE as Windows names it (a file of the
# prefix by its drive C:, not through Z:, which would hand it a folder name with a ":" in it); its
# exit status.
run_setup() {
  status=0
  wine "$@" </dev/null >/dev/null 2>&1 || status=$?
  echo "$status"
}
# uninstall_silently: runs the installed uninstaller with /S. It copies itself away and returns at
# once; its copy removes Tovix, which is waited for.
uninstall_silently() {
  expect "the uninstaller's exit status" "$(run_setup "$tovix_dir\\uninstall.exe" /S)" 0
  for _ in $(seq 150); do
    ! reg_key "$uninstall_key" && [ ! -e "$(unix "$tovix_dir")" ] && break
    sleep 0.2
  done
  if reg_key "$uninstall_key"; then fail "the uninstaller left $uninstall_key"; fi
}
# check_installed VERSION DESKTOP: Tovix VERSION is installed as it should be, with a desktop
# shortcut when DESKTOP is yes.
check_installed() {
  expect "DisplayVersion" "$(reg_value "$uninstall_key" DisplayVersion)" "$1"
  expect "DisplayName" "$(reg_value "$uninstall_key" DisplayName)" "Tovix"
  expect "Publisher" "$(reg_value "$uninstall_key" Publisher)" "Tovix maintainers"
  expect "DisplayIcon" "$(reg_value "$uninstall_key" DisplayIcon)" "$tovix_dir\\tovix.exe,0"
  expect "InstallLocation" "$(reg_value "$uninstall_key" InstallLocation)" "$tovix_dir"
  expect "UninstallString" "$(reg_value "$uninstall_key" UninstallString)" "\"$tovix_dir\\uninstall.exe\""
  expect "NoModify" "$(reg_value "$uninstall_key" NoModify)" "0x1"
  size=$(reg_value "$uninstall_key" EstimatedSize)
  [ -n "$size" ] && [ $((size)) -gt 1000 ] || fail "EstimatedSize is \"$size\""
  # The zip's files, byte for byte, and the uninstaller.
  installed=$(unix "$tovix_dir")
  [ "$(cd "$installed" && find . -type f | sort)" = "$( (cd "$top" && find . -type f; echo ./uninstall.exe) | sort)" ] ||
    fail "the installed files are not the zip's and uninstall.exe: $(cd "$installed" && find . -type f | sort | tr '\n' ' ')"
  differing=$( (cd "$top" && find . -type f) | while read -r file; do
    cmp -s "$top/$file" "$installed/$file" || printf ' %s' "$file"
  done)
  [ -z "$differing" ] || fail "installed files differ from the zip's:$differing"
  [ -f "$(unix "$start_menu")" ] || fail "no Start menu shortcut $start_menu"
  grep -aqF "$(printf '%s' "$tovix_dir\\tovix.exe" | sed 's/^[A-Z]:\\//')" "$(unix "$start_menu")" ||
    fail "the Start menu shortcut does not name $tovix_dir\\tovix.exe"
  if [ "$2" = yes ]; then
    [ -f "$(unix "$desktop")" ] || fail "no desktop shortcut $desktop"
  else
    [ ! -e "$(unix "$desktop")" ] || fail "a desktop shortcut that was not asked for"
  fi
  # Saves: Tovix's type, offered under Open with, and the default (this prefix has no other).
  expect ".eug's default" "$(reg_value "$classes\\.eug")" "Tovix.eug"
  wine reg query "$classes\\.eug\\OpenWithProgids" /v Tovix.eug </dev/null >/dev/null 2>&1 ||
    fail "Tovix.eug is not in .eug's OpenWithProgids"
  expect "Tovix.eug's command" "$(reg_value "$classes\\Tovix.eug\\shell\\open\\command")" "$open_command"
  expect "Applications\\tovix.exe's command" \
    "$(reg_value "$classes\\Applications\\tovix.exe\\shell\\open\\command")" "$open_command"
  reg_key "$classes\\Applications\\tovix.exe\\SupportedTypes" || fail "no SupportedTypes for tovix.exe"
}
# The keys that the installer writes, which must never be under HKLM.
machine_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovix
HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Tovix
HKLM\Software\Classes\Tovix.eug
HKLM\Software\Classes\Applications\tovix.exe
HKLM\Software\Classes\.eug'

# Wine registers its display adapter and monitor under HKLM when its desktop comes up for the first
# program with windows, and again whenever the desktop has closed after the last one: a Notepad
# stays open while HKLM is compared, and the export before the install is taken once that is done
# (two exports a second apart are the same), so that what changes there is the installer's doing.
(exec wine notepad.exe </dev/null >/dev/null 2>&1) &
keeper=$!
reg_export HKLM "$installer/hklm-before.reg"
for _ in $(seq 20); do
  sleep 1
  reg_export HKLM "$installer/hklm-settled.reg"
  cmp -s "$installer/hklm-before.reg" "$installer/hklm-settled.reg" && break
  mv "$installer/hklm-settled.reg" "$installer/hklm-before.reg"
done
reg_export HKCU "$installer/hkcu-before.reg"
expect "the installer's exit status" "$(run_setup "$(winpath "$setup")" /S)" 0
reg_export HKLM "$installer/hklm-after.reg"
cmp -s "$installer/hklm-before.reg" "$installer/hklm-after.reg" ||
  fail "the install changed HKLM: $(diff "$installer/hklm-before.reg" "$installer/hklm-after.reg" | head -n 20)"
kill "$keeper" 2>/dev/null || true
wait "$keeper" 2>/dev/null || true
for key in $machine_keys; do
  if reg_key "$key"; then fail "$key is there"; fi
done
for machine in "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Program Files (x86)" \
    "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users/Public"; do
  [ -z "$(find "$machine" -iname '*tovix*')" ] || fail "the install wrote to $machine"
done
check_installed "$version" no
say "installed in $tovix_dir, the Start menu and the user's classes; HKLM unchanged"
wine reg query "$uninstall_key" </dev/null 2>/dev/null | tr -d '\r'

# The installed tovix.exe started as the open command above starts it, with a save on its command
# line, shows the table and stores the save's path. (Wine's HKEY_CLASSES_ROOT is the machine's
# classes alone, so its ShellExecute does not find types in the user's classes: Windows' does.)
saves="$WINEPREFIX/drive_c/saves"
mkdir -p "$saves"
cp examples/sample.eug "$saves/"
(exec wine "$tovix_dir\\tovix.exe" 'C:\saves\sample.eug' </dev/null >"$installer/viewer.log" 2>&1) &
viewer=$!
for _ in $(seq 300); do
  [ "$(reg_value 'HKCU\TOVIX' LoadPath)" = 'C:\saves\sample.eug' ] &&
    xwininfo -root -tree 2>/dev/null | grep -Fq "\"$title\"" && break
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.2
done
expect "LoadPath after opening the save" "$(reg_value 'HKCU\TOVIX' LoadPath)" 'C:\saves\sample.eug'
xwininfo -root -tree 2>/dev/null | grep -Fq "\"$title\"" || fail "no window \"$title\""
say "the installed tovix.exe opened C:\\saves\\sample.eug from its command line"
# While it runs, neither the installer nor the uninstaller goes on (silent: they do not wait).
expect "the installer's exit status while Tovix runs" "$(run_setup "$(winpath "$setup")" /S)" 4
expect "the uninstaller's exit status while Tovix runs" \
  "$(run_setup "$tovix_dir\\uninstall.exe" /S "_?=$tovix_dir")" 4
check_installed "$version" no
wine taskkill /IM tovix.exe </dev/null >/dev/null 2>&1 || true
for _ in $(seq 50); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.2; done
kill "$viewer" 2>/dev/null || true
say "while Tovix ran, the installer and the uninstaller stopped with exit status 4"

# Updates: the same version spelt otherwise (with the desktop shortcut asked for), then a newer
# one (which keeps it); the first again is then older than the installed one, and refused.
expect "the exit status of $same_version over $version" \
  "$(run_setup "$(winpath "$installer/tovix-$same_version-setup.exe")" /S /DESKTOP)" 0
check_installed "$same_version" yes
expect "the exit status of $newer_version over $same_version" \
  "$(run_setup "$(winpath "$installer/tovix-$newer_version-setup.exe")" /S)" 0
check_installed "$newer_version" yes
expect "the exit status of $version over $newer_version" "$(run_setup "$(winpath "$setup")" /S)" 3
check_installed "$newer_version" yes
say "$same_version and $newer_version updated Tovix $version; $version was refused over $newer_version"

# A silent uninstall: everything goes but the stored value.
uninstall_silently
[ ! -e "$(unix "$tovix_dir")" ] || fail "$tovix_dir is left: $(find "$(unix "$tovix_dir")")"
[ -z "$(ls -A "$(unix "$local_programs")" 2>/dev/null)" ] || fail "something is left in $local_programs"
for file in "$start_menu" "$desktop"; do
  [ ! -e "$(unix "$file")" ] || fail "$file is left"
done
for key in "$uninstall_key" "$classes\\Tovix.eug" "$classes\\Applications\\tovix.exe" "$classes\\.eug"; do
  if reg_key "$key"; then fail "$key is left"; fi
done
expect "LoadPath after a silent uninstall" "$(reg_value 'HKCU\TOVIX' LoadPath)" 'C:\saves\sample.eug'
# Nothing else names Tovix or its file type: not in the prefix's files, nor in the registry but
# for the stored value. (Left in the user's temporary folder: ~nsuN.tmp, the copy that an NSIS
# uninstaller runs from, which cannot delete itself while it runs.)
left=$(find "$WINEPREFIX/drive_c" -iname '*tovix*')
[ -z "$left" ] || fail "left in the prefix: $left"
reg_export HKLM "$installer/hklm-end.reg"
reg_export HKCU "$installer/hkcu-end.reg"
for hive in hklm hkcu; do
  left=$(diff "$installer/$hive-before.reg" "$installer/$hive-end.reg" | sed -n 's/^> //p' |
    grep -i -e tovix -e '\.eug' | grep -v -x -F -e '[HKEY_CURRENT_USER\TOVIX]' \
      -e '"LoadPath"="C:\\saves\\sample.eug"' || true)
  [ -z "$left" ] || fail "left in the registry: $left"
done
left=$(find "$HOME" -type f)
[ -z "$left" ] || fail "the prefix wrote to its HOME: $left"
say "the silent uninstall removed everything but HKCU\\TOVIX"

# .eug's default is Tovix's only where nothing else gave one. Given one in the user's classes, in
# the machine's, or the player's choice recorded by Explorer, the install leaves .eug's default
# alone and the uninstall keeps what was there.
for other in "$classes\\.eug" 'HKLM\Software\Classes\.eug' \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.eug\UserChoice'; do
  case $other in *UserChoice) name=ProgId ;; *) name="" ;; esac
  if [ -n "$name" ]; then set -- /v "$name"; else set -- /ve; fi
  wine reg add "$other" "$@" /d Other.eug /f </dev/null >/dev/null 2>&1 || fail "reg add $other"
  expect "the installer's exit status with a default in $other" "$(run_setup "$(winpath "$setup")" /S)" 0
  case $other in "$classes\\.eug") kept=Other.eug ;; *) kept="" ;; esac
  expect ".eug's default in the user's classes with one in $other" "$(reg_value "$classes\\.eug")" "$kept"
  expect "TovixSetEugDefault with a default in $other" "$(reg_value "$uninstall_key" TovixSetEugDefault)" ""
  wine reg query "$classes\\.eug\\OpenWithProgids" /v Tovix.eug </dev/null >/dev/null 2>&1 ||
    fail "Tovix.eug is not in .eug's OpenWithProgids with a default in $other"
  uninstall_silently
  expect "$other after the uninstall" "$(reg_value "$other" "$name")" Other.eug
  if reg_key "$classes\\.eug\\OpenWithProgids"; then fail ".eug's OpenWithProgids is left"; fi
  wine reg delete "$other" /f </dev/null >/dev/null 2>&1 || fail "reg delete $other"
done
say "with another default for .eug, or the player's choice, the installer left the default alone"

# The user's PATH with /PATH (tools/windows/installer/userpath.nsh): Tovix's folder added at its
# end, once, the value's type and everything already in it kept; the uninstall takes out exactly
# that entry, and the value itself where the installer made it (this prefix's user has no Path of
# their own, and the installs above, without /PATH, left it so). A value too long for the
# installer to hold whole, or with the folder added (NSIS holds texts of up to 1024 characters),
# is left exactly as it is, by both.
env_key='HKCU\Environment'
path_now() {  # the user's Path as "TYPE VALUE", empty when there is none
  wine reg query "$env_key" /v Path </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^    Path    \(REG_[A-Z_]*\)    /\1 /p'
}
expect "the user's Path before the install" "$(path_now)" ""
expect "the installer's exit status with /PATH" "$(run_setup "$(winpath "$setup")" /S /PATH)" 0
expect "the user's Path after the install" "$(path_now)" "REG_EXPAND_SZ $tovix_dir"
# A command window started now finds tovix-table by its name alone.
answer=$(cd "$HOME" && wine cmd /c tovix-table --version </dev/null 2>/dev/null | tr -d '\r')
expect "tovix-table --version in a new command window" "$answer" "tovix-table (Tovix) $version"
expect "the installer's exit status of an update" "$(run_setup "$(winpath "$setup")" /S)" 0
expect "the user's Path after an update" "$(path_now)" "REG_EXPAND_SZ $tovix_dir"
uninstall_silently
expect "the user's Path after the uninstall" "$(path_now)" ""
long='C:\Tools'
while [ ${#long} -lt 1100 ]; do long="$long;C:\\Tools\\Folder${#long}"; done
for before in 'REG_EXPAND_SZ C:\Tools;%USERPROFILE%\bin' 'REG_SZ C:\Tools;' \
    "REG_EXPAND_SZ $(printf '%.1000s' "$long")" "REG_SZ $(printf '%.1100s' "$long")"; do
  type=${before%% *}
  value=${before#* }
  wine reg add "$env_key" /v Path /t "$type" /d "$value" /f </dev/null >/dev/null 2>&1 ||
    fail "reg add $env_key Path"
  case $value in
    "$(printf '%.1000s' "$long")"*) after=$before ;;
    *\;) after="$before$tovix_dir" ;;
    *) after="$before;$tovix_dir" ;;
  esac
  expect "the installer's exit status with /PATH and a Path of ${#value} characters" \
    "$(run_setup "$(winpath "$setup")" /S /PATH)" 0
  expect "the user's Path of ${#value} characters after the install" "$(path_now)" "$after"
  uninstall_silently
  expect "the user's Path of ${#value} characters after the uninstall" "$(path_now)" "$before"
done
wine reg delete "$env_key" /v Path /f </dev/null >/dev/null 2>&1 || fail "reg delete $env_key Path"
say "with /PATH the installer added $tovix_dir to the user's Path once, keeping what was there; the uninstaller took it out; a Path of 1000 or more characters was left alone"

say "passed in $(($(date +%s) - started)) s; the downloads are $zip and $setup"
