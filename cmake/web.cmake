# SPDX-License-Identifier: GPL-3.0-or-later
# The core for the browser (emscripten, tools/web.sh): WebAssembly SIMD, into which the scanner's
# SSE2 keyword search compiles (two to five times as fast on a large save as without), exceptions
# in WebAssembly itself rather than through JavaScript, and no code made at run time, so that a
# page may forbid eval. Memory grows as a save needs it, up to wasm32's 4 GiB.
add_compile_options(-msimd128 -msse2 -fwasm-exceptions)
add_link_options(-fwasm-exceptions -sDYNAMIC_EXECUTION=0 -sALLOW_MEMORY_GROWTH=1
                 -sMAXIMUM_MEMORY=4GB)
