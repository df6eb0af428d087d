// SPDX-License-Identifier: GPL-3.0-or-later
#include "savetext.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 where the compiler offers it; -DTOVIX_SAVETEXT_SSE2=0 builds the plain loop instead.
#ifndef TOVIX_SAVETEXT_SSE2
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TOVIX_SAVETEXT_SSE2 1
#else
#define TOVIX_SAVETEXT_SSE2 0
#endif
#endif
#if TOVIX_SAVETEXT_SSE2
#include <emmintrin.h>
#endif

namespace tovix::save {

namespace {

// Bit j of the result is set when byte j of the 64 bytes at `p` equals `c`.
std::uint64_t ByteMask64(const char* p, char c) {
#if TOVIX_SAVETEXT_SSE2
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
        mask |= static_cast<std::uint64_t>(bits) << (16 * k);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int j = 0; j < 64; ++j) mask |= static_cast<std::uint64_t>(p[j] == c) << j;
    return mask;
#endif
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

// Thirty-two starting places at a time: a place is tried only where the keyword's first byte and
// its last byte other than a blank both stand (the "=" in "tag = ": a blank follows "t" at that
// distance all the time). In save text that leaves few places to try, so a search that stops
// after a few hundred bytes, as most of the scanner's do, costs a few vector steps rather than
// a memchr call at every occurrence of the first byte.
std::size_t FindKeyword(std::string_view text, std::string_view keyword, std::size_t from) {
    const std::size_t n = keyword.size();
#if TOVIX_SAVETEXT_SSE2
    if (n >= 2 && from <= text.size()) {
        std::size_t anchor = n - 1;
        while (anchor > 1 && keyword[anchor] == ' ') --anchor;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const __m128i first = _mm_set1_epi8(keyword.front());
        const __m128i second = _mm_set1_epi8(keyword[anchor]);
        const char* p = begin + from;
        // Whether the keyword starts at any of the 16 places from `at` on, as a bit per place.
        const auto candidates = [&](const char* at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + anchor));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        };
        // The places p .. p + 31 may each start a whole keyword only while p + 31 + n <= end.
        for (; end - p >= static_cast<std::ptrdiff_t>(n + 31); p += 32) {
            std::uint32_t mask = candidates(p) | candidates(p + 16) << 16;
            while (mask != 0) {
                const char* const place = p + std::countr_zero(mask);
                if (std::memcmp(place + 1, keyword.data() + 1, n - 1) == 0) {
                    return static_cast<std::size_t>(place - begin);
                }
                mask &= mask - 1;
            }
        }
        from = static_cast<std::size_t>(p - begin);
    }
#endif
    return text.find(keyword, from);
}

// One pass, 64 bytes at a time: the LF positions must be exactly the CR positions moved on by one.
bool HasCrLfLineEnds(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') return false;
    const char* const p = text.data();
    std::uint64_t carry = 0;  // 1 when the byte before position i is a CR
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        const std::uint64_t crs = ByteMask64(p + i, '\r');
        const std::uint64_t lfs = ByteMask64(p + i, '\n');
        if (((crs << 1) | carry) != lfs) return false;
        carry = crs >> 63;
    }
    for (; i < n; ++i) {
        if ((p[i] == '\n') != (carry != 0)) return false;
        carry = p[i] == '\r' ? 1 : 0;
    }
    return true;
}

void CutAtNul(std::string& bytes) {
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
        bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    }
}

bool NormaliseLines(std::string& bytes) {
    CutAtNul(bytes);
    if (bytes.empty()) return false;
    if (HasCrLfLineEnds(bytes)) return true;

    // CR LF, a lone CR and a lone LF each end one line; each becomes CR LF. A CR right before an
    // LF is always one line end with it, so the text can be rewritten from the back, in place:
    // first measure, then move every byte to its final place, last byte first.
    const std::size_t n = bytes.size();
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\r') {
            size += 2;
            if (i + 1 < n && bytes[i + 1] == '\n') ++i;
        } else {
            size += bytes[i] == '\n' ? 2 : 1;
        }
    }
    const bool endsWithLineEnd = bytes[n - 1] == '\r' || bytes[n - 1] == '\n';
    if (!endsWithLineEnd) size += 2;

    bytes.resize(size);
    char* const p = bytes.data();
    std::size_t w = size;
    std::size_t r = n;
    if (!endsWithLineEnd) {
        p[--w] = '\n';
        p[--w] = '\r';
    }
    // The write position never falls behind the read position: the text only grows.
    while (r > 0) {
        const char c = p[--r];
        if (c == '\n' || c == '\r') {
            if (c == '\n' && r > 0 && p[r - 1] == '\r') --r;
            p[--w] = '\n';
            p[--w] = '\r';
        } else {
            p[--w] = c;
        }
    }
    return true;
}

bool HasSaveHeader(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t first = 0;
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    return text.substr(first, end - first) == kSaveHeader;
}

}  // namespace tovix::save
