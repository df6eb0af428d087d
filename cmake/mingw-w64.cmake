# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread model,
# which the C++ standard library's threads and Qt need). Libraries and packages built for
# Windows (Qt, GoogleTest) are found through CMAKE_PREFIX_PATH; the host's Qt tools through
# QT_HOST_PATH. See tools/windows/build.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVIX_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 sysroot and the prefixes given, never from the
# build machine's own /usr; programs (moc, wine) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TOVIX_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests and test discovery run the programs under Wine when it is there.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TOVIX_WINE NAMES wine wine64)
  if(TOVIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVIX_WINE})
  endif()
endif()
