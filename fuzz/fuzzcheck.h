// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the fuzz targets: a failed property prints what went wrong and aborts, so
// that libFuzzer keeps the input (and the plain runner exits non-zero).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovix::fuzz {

// A printable form of arbitrary bytes: printable ASCII as is, everything else as \xNN; long
// texts are shortened in the middle.
std::string Escape(std::string_view bytes);

// Prints `what` and the details, then aborts.
[[noreturn]] void Fail(std::string_view what, std::string_view details = {});

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view()
                     : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The three messages that the scanner may raise: "Range check error", "Floating point overflow"
// and "'%s' is not a valid integer value".
bool IsScannerMessage(std::string_view message);

}  // namespace tovix::fuzz

// Fails with `what` and `details` unless `condition` holds; `details` is only evaluated then.
#define FUZZ_CHECK(condition, what, details)                      \
    do {                                                          \
        if (!(condition)) ::tovix::fuzz::Fail((what), (details)); \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
