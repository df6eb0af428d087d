// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzcheck.h"

#include <cstdio>
#include <cstdlib>

#include "save/error.h"

namespace tovix::fuzz {

// Supports the fuzz targets by turning a failed property into readable output and an abort, and by
// recognising the scanner's permitted messages. Escape escapes the backslash too, as \x5C, so a
// literal backslash in the input can't be mistaken for an escape. Up to 400 bytes are shown whole;
// of 1000 bytes, the first and last 200 surround "[... 600 bytes ...]".
std::string Escape(std::string_view bytes) {
    constexpr std::size_t kShown = 200;
    std::string out;
    const auto put = [&out](std::string_view part) {
        static const char kHex[] = "0123456789ABCDEF";
        for (const char c : part) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 32 && u < 127 && c != '\\') {
                out += c;
            } else {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            }
        }
    };
    if (bytes.size() <= 2 * kShown) {
        put(bytes);
    } else {
        put(bytes.substr(0, kShown));
        out += "[... " + std::to_string(bytes.size() - 2 * kShown) + " bytes ...]";
        put(bytes.substr(bytes.size() - kShown));
    }
    return out;
}

void Fail(std::string_view what, std::string_view details) {
    // A string_view need not end in a null, so the precision bounds what is read.
    std::fprintf(stderr, "FUZZ CHECK FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!details.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(details.size()), details.data());
    }
    std::fflush(stderr);
    std::abort();
}

bool IsScannerMessage(std::string_view message) {
    if (message == save::kRangeCheckError || message == save::kFloatingPointOverflow) return true;
    constexpr std::string_view kTail = "' is not a valid integer value";
    // The extra 1 keeps one quote from serving as both the opening and the closing one: the tail
    // alone is no match, while "''" before the rest is.
    return message.size() >= 1 + kTail.size() && message.front() == '\'' &&
           message.substr(message.size() - kTail.size()) == kTail;
}

}  // namespace tovix::fuzz
