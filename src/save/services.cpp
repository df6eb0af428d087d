// SPDX-License-Identifier: GPL-3.0-or-later
#include "services.h"

#include <cstddef>

namespace tovix::save {

namespace {

constexpr ByteFolding kAsciiLower = [] {
    ByteFolding map{};
    for (std::size_t b = 0; b < map.size(); ++b) map[b] = static_cast<unsigned char>(b);
    // Replaces 26 entries of the identity map: 'A' (65) now gives 97, 'a'.
    for (std::size_t b = 'A'; b <= 'Z'; ++b) map[b] = static_cast<unsigned char>(b + 32);
    return map;
}();

}  // namespace

std::string ByteCaseFold::Fold(std::string_view text) const {
    std::string folded(text);
    // Without the unsigned cast, a byte above 127 could index negatively where char is signed.
    for (char& c : folded) c = static_cast<char>(table_[static_cast<unsigned char>(c)]);
    return folded;
}

// The base stores a reference, so the table needs static lifetime.
AsciiCaseFold::AsciiCaseFold() : ByteCaseFold(kAsciiLower) {}

const AsciiCaseFold& AsciiCaseFold::Instance() {
    static const AsciiCaseFold instance;
    return instance;
}

}  // namespace tovix::save
