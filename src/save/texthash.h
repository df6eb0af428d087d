// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovix::save {

// A fixed 64-bit hash of a text, the same on every platform and in every build: XXH64 with seed
// 0 (the bytes read as little-endian words whatever the machine), so that two reads of a file
// compare by value, and a hash can be written down and compared in another run. About 10 GB/s:
// a 200 MB save costs some 20 ms. Not a protection against a text made to collide on purpose.
//
// Fed in pieces of any size, it gives what one call on the whole text gives.
class TextHash {
public:
    void Feed(std::string_view piece);
    std::uint64_t Value() const;

    // The hash of one text.
    static std::uint64_t Of(std::string_view text);

private:
    std::array<std::uint64_t, 4> lanes_{
        0x9E3779B185EBCA87ULL + 0xC2B2AE3D27D4EB4FULL,
        0xC2B2AE3D27D4EB4FULL,
        0,
        0 - 0x9E3779B185EBCA87ULL,
    };
    std::uint64_t length_ = 0;
    std::array<unsigned char, 32> pending_{};  // the bytes of a stripe not yet whole
    std::size_t pendingSize_ = 0;
};

}  // namespace tovix::save
