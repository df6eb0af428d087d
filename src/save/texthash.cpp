// SPDX-License-Identifier: GPL-3.0-or-later
#include "texthash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tovix::save {

namespace {

// Hashes a text that arrives in pieces, holding back only the bytes that do not yet fill a 32-byte
// stripe. Feed mixes whole stripes into four running lanes and leaves the rest in pending_. Value
// folds the lanes, the total length and those leftover bytes into one number, working on copies,
// so it may be called between two Feeds. Of does both steps for a text at hand. The primes,
// rotations and their order define the result: changing one makes hashes written down earlier
// useless.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;
constexpr std::size_t kStripe = 32;

// Little-endian whatever the machine: one load where the machine is little-endian (compilers do
// not merge the loop of byte loads into one), the bytes assembled one by one elsewhere.
std::uint64_t Read64(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
        return v;
    }
}
std::uint64_t Read32(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
               std::uint64_t{p[3]} << 24;
    }
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
    acc += input * kPrime2;
    return std::rotl(acc, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t acc, std::uint64_t lane) {
    acc ^= Round(0, lane);
    return acc * kPrime1 + kPrime4;
}

void Stripe(std::array<std::uint64_t, 4>& lanes, const unsigned char* p) {
    lanes[0] = Round(lanes[0], Read64(p));
    lanes[1] = Round(lanes[1], Read64(p + 8));
    lanes[2] = Round(lanes[2], Read64(p + 16));
    lanes[3] = Round(lanes[3], Read64(p + 24));
}

}  // namespace

void TextHash::Feed(std::string_view piece) {
    if (piece.empty()) return;  // whose data() may be null, which memcpy must never be given
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t n = piece.size();
    length_ += n;
    // Bytes left from earlier pieces come first, so that stripes fall at the same offsets however
    // the text is cut. With 20 bytes pending and a piece of 50, 12 complete a stripe, 32 go
    // straight into the lanes and 6 are kept.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(n, kStripe - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        n -= take;
        if (pendingSize_ < kStripe) return;
        Stripe(lanes_, pending_.data());
        pendingSize_ = 0;
    }
    // Four independent lanes: the multiplications of one stripe overlap.
    std::array<std::uint64_t, 4> lanes = lanes_;
    for (; n >= kStripe; p += kStripe, n -= kStripe) Stripe(lanes, p);
    lanes_ = lanes;
    // Nothing is pending here and n is below 32, so the rest fits and pendingSize_ stays under a
    // full stripe between calls.
    std::memcpy(pending_.data(), p, n);
    pendingSize_ = n;
}

std::uint64_t TextHash::Value() const {
    std::uint64_t h;
    // The total length decides, not pendingSize_: after 64 bytes nothing is pending, yet the lanes
    // hold the text. Below 32 bytes no stripe was mixed and the lanes still have their starting
    // values.
    if (length_ >= kStripe) {
        h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
            std::rotl(lanes_[3], 18);
        for (const std::uint64_t lane : lanes_) h = Merge(h, lane);
    } else {
        h = lanes_[2] + kPrime5;  // the seed, 0, plus the fifth prime
    }
    h += length_;
    const unsigned char* p = pending_.data();
    std::size_t n = pendingSize_;
    // The leftover is taken in the largest steps first: 15 bytes go as one word of 8, one of 4 and
    // three single bytes.
    for (; n >= 8; p += 8, n -= 8) {
        h ^= Round(0, Read64(p));
        h = std::rotl(h, 27) * kPrime1 + kPrime4;
    }
    if (n >= 4) {
        h ^= Read32(p) * kPrime1;
        h = std::rotl(h, 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n) {
        h ^= *p * kPrime5;
        h = std::rotl(h, 11) * kPrime1;
    }
    // Shifts and odd multipliers spread the high bits downwards; each step is reversible, so
    // different values of h stay different.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t TextHash::Of(std::string_view text) {
    TextHash hash;
    hash.Feed(text);
    return hash.Value();
}

}  // namespace tovix::save
