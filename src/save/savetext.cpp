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
// TextCheck also in AVX2 and with the processor's bit count, chosen when the program runs, where
// the compiler can build a function for an instruction set beyond its target (GCC and clang on
// x86): the block count looks at every byte of every save read, refreshes of an unchanged save
// included, and the bit count of the baseline target is a library call.
#if TOVIX_SAVETEXT_SSE2 && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define TOVIX_SAVETEXT_AVX2 1
#include <immintrin.h>
#else
#define TOVIX_SAVETEXT_AVX2 0
#endif
#if defined(__GNUC__) || defined(__clang__)
#define TOVIX_SAVETEXT_INLINE inline __attribute__((always_inline))
#else
#define TOVIX_SAVETEXT_INLINE inline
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

// 64 bytes at a time: the LF positions must be exactly the CR positions moved on by one.
void CrLfCheck::Feed(std::string_view piece) {
    const std::size_t n = piece.size();
    if (!ok_ || n == 0) return;
    const char* const p = piece.data();
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        const std::uint64_t crs = ByteMask64(p + i, '\r');
        const std::uint64_t lfs = ByteMask64(p + i, '\n');
        if (((crs << 1) | carry_) != lfs) {
            ok_ = false;
            return;
        }
        carry_ = crs >> 63;
    }
    for (; i < n; ++i) {
        if ((p[i] == '\n') != (carry_ != 0)) {
            ok_ = false;
            return;
        }
        carry_ = p[i] == '\r' ? 1 : 0;
    }
    last_ = p[n - 1];
}

namespace {

// The places of the bytes that TextCheck looks at in 64 bytes: bit j stands for byte j.
struct TextMasks {
    std::uint64_t crs = 0, lfs = 0, opens = 0, closes = 0, quotes = 0;
};

TextMasks Masks64(const char* p) {
    TextMasks m;
#if TOVIX_SAVETEXT_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i quote = _mm_set1_epi8('"');
    const auto bits = [](__m128i v, __m128i c, int k) {
        return static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
               << (16 * k);
    };
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m.crs |= bits(v, cr, k);
        m.lfs |= bits(v, lf, k);
        m.opens |= bits(v, open, k);
        m.closes |= bits(v, close, k);
        m.quotes |= bits(v, quote, k);
    }
#else
    for (int j = 0; j < 64; ++j) {
        const std::uint64_t bit = std::uint64_t{1} << j;
        m.crs |= p[j] == '\r' ? bit : 0;
        m.lfs |= p[j] == '\n' ? bit : 0;
        m.opens |= p[j] == '{' ? bit : 0;
        m.closes |= p[j] == '}' ? bit : 0;
        m.quotes |= p[j] == '"' ? bit : 0;
    }
#endif
    return m;
}

// Bit j of the result is the parity of the bits 0 to j of `x`: set where an odd number of quotes
// stand at or before byte j.
std::uint64_t PrefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

#if TOVIX_SAVETEXT_AVX2
__attribute__((target("avx2"))) std::uint64_t Bits32(__m256i v, char c) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
}

__attribute__((target("avx2"))) TextMasks Masks64Avx2(const char* p) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    TextMasks m;
    m.crs = Bits32(low, '\r') | Bits32(high, '\r') << 32;
    m.lfs = Bits32(low, '\n') | Bits32(high, '\n') << 32;
    m.opens = Bits32(low, '{') | Bits32(high, '{') << 32;
    m.closes = Bits32(low, '}') | Bits32(high, '}') << 32;
    m.quotes = Bits32(low, '"') | Bits32(high, '"') << 32;
    return m;
}
#endif

// What TextCheck carries from one piece to the next.
struct CheckState {
    std::uint64_t carry;
    std::uint64_t inQuote;
    std::int64_t depth;
    bool crLfOk;
};

// TextCheck::Feed's steps of 64 bytes, over the first `n` bytes at `p` (a multiple of 64), with
// `masks` finding the bytes of each step.
template <TextMasks (*masks)(const char*)>
TOVIX_SAVETEXT_INLINE void CheckBlocks(const char* p, std::size_t n, CheckState& state) {
    CheckState s = state;
    for (std::size_t i = 0; i < n; i += 64) {
        const TextMasks m = masks(p + i);
        if (s.crLfOk) {
            s.crLfOk = ((m.crs << 1) | s.carry) == m.lfs;
            s.carry = m.crs >> 63;
        }
        if ((m.opens | m.closes | m.quotes) == 0) continue;
        // Inside a quoted text: from a quote that opens one up to the quote that closes it.
        const std::uint64_t inside = PrefixParity(m.quotes) ^ s.inQuote;
        s.depth += std::popcount(m.opens & ~inside) - std::popcount(m.closes & ~inside);
        s.inQuote = (inside >> 63) != 0 ? ~std::uint64_t{0} : 0;
    }
    state = s;
}

void CheckBlocksBaseline(const char* p, std::size_t n, CheckState& s) {
    CheckBlocks<Masks64>(p, n, s);
}

#if TOVIX_SAVETEXT_AVX2
__attribute__((target("avx2,popcnt"))) void CheckBlocksAvx2(const char* p, std::size_t n,
                                                            CheckState& s) {
    CheckBlocks<Masks64Avx2>(p, n, s);
}
#endif

// The steps of 64 bytes in the best form this processor runs.
using CheckBlocksFunction = void (*)(const char*, std::size_t, CheckState&);
CheckBlocksFunction ChooseCheckBlocks() {
#if TOVIX_SAVETEXT_AVX2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        return CheckBlocksAvx2;
    }
#endif
    return CheckBlocksBaseline;
}

}  // namespace

void TextCheck::Feed(std::string_view piece) {
    const std::size_t n = piece.size();
    if (n == 0) return;
    const char* const p = piece.data();
    static const CheckBlocksFunction best = ChooseCheckBlocks();
    const CheckBlocksFunction checkBlocks = baseline_ ? CheckBlocksBaseline : best;
    const std::size_t whole = n - n % 64;
    CheckState state{carry_, inQuote_, depth_, crLfOk_};
    checkBlocks(p, whole, state);
    carry_ = state.carry;
    inQuote_ = state.inQuote;
    depth_ = state.depth;
    crLfOk_ = state.crLfOk;
    for (std::size_t i = whole; i < n; ++i) {
        const char c = p[i];
        if (crLfOk_) {
            crLfOk_ = (c == '\n') == (carry_ != 0);
            carry_ = c == '\r' ? 1 : 0;
        }
        if (c == '"') {
            inQuote_ = ~inQuote_;
        } else if (inQuote_ == 0) {
            depth_ += c == '{' ? 1 : c == '}' ? -1 : 0;
        }
    }
    last_ = p[n - 1];
}

bool AllNul(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        std::uint64_t any = 0;
        for (int k = 0; k < 8; ++k) {
            std::uint64_t word;
            std::memcpy(&word, p + i + 8 * k, sizeof word);
            any |= word;
        }
        if (any != 0) return false;
    }
    for (; i < n; ++i) {
        if (p[i] != '\0') return false;
    }
    return true;
}

bool HasCrLfLineEnds(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') return false;
    CrLfCheck check;
    check.Feed(text);
    return check.Passed();
}

namespace {

// The length of `text` once every line end is CR LF (`text` holds no NUL): a lone CR or a lone LF
// takes one byte more, and a last line without a line end two. Counted 64 bytes at a time: a CR
// and an LF count one each, and a CR right before an LF makes one line end of the two.
std::size_t NormalisedSize(std::string_view text) {
    const std::size_t n = text.size();
    const char* const p = text.data();
    std::size_t size = n;
    std::uint64_t carry = 0;  // 1 when the byte before position i is a CR
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) {
        const std::uint64_t crs = ByteMask64(p + i, '\r');
        const std::uint64_t lfs = ByteMask64(p + i, '\n');
        const std::uint64_t pairs = ((crs << 1) | carry) & lfs;
        size += static_cast<std::size_t>(std::popcount(crs) + std::popcount(lfs)) -
                2 * static_cast<std::size_t>(std::popcount(pairs));
        carry = crs >> 63;
    }
    for (; i < n; ++i) {
        if (p[i] == '\r') ++size;
        if (p[i] == '\n') size = carry != 0 ? size - 1 : size + 1;
        carry = p[i] == '\r' ? 1 : 0;
    }
    if (n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n') size += 2;
    return size;
}

// The position of the last CR or LF before `end`, or npos.
std::size_t LastLineEnd(const char* p, std::size_t end) {
    for (; end >= 64; end -= 64) {
        const std::uint64_t ends = ByteMask64(p + end - 64, '\r') | ByteMask64(p + end - 64, '\n');
        if (ends != 0) return end - 1 - static_cast<std::size_t>(std::countl_zero(ends));
    }
    while (end > 0) {
        if (p[--end] == '\r' || p[end] == '\n') return end;
    }
    return std::string_view::npos;
}

// Rewrites the `n` bytes at `p` (no NUL among them) into the `size` bytes that NormalisedSize
// gives, every line end CR LF, from the back: each line moves up by the bytes that the line ends
// before it gain. The write position never falls behind the read position, since the text only
// grows, so no byte is overwritten before it has moved.
void WidenLineEnds(char* p, std::size_t n, std::size_t size) {
    std::size_t w = size;
    std::size_t r = n;
    if (p[n - 1] != '\r' && p[n - 1] != '\n') {
        p[--w] = '\n';
        p[--w] = '\r';
    }
    while (r > 0 && w > r) {
        const std::size_t end = LastLineEnd(p, r);
        const std::size_t start = end == std::string_view::npos ? 0 : end + 1;
        w -= r - start;
        std::memmove(p + w, p + start, r - start);
        if (end == std::string_view::npos) return;
        r = end > 0 && p[end] == '\n' && p[end - 1] == '\r' ? end - 1 : end;
        p[--w] = '\n';
        p[--w] = '\r';
    }
    // Once the write position has met the read position, everything before it stands already.
}

std::string_view ViewOf(const std::string& bytes) {
    return bytes;
}
std::string_view ViewOf(const ByteBuffer& bytes) {
    return bytes.View();
}
char* DataOf(std::string& bytes) {
    return bytes.data();
}
char* DataOf(ByteBuffer& bytes) {
    return bytes.Data();
}
void SetSize(std::string& bytes, std::size_t size) {
    bytes.resize(size);
}
void SetSize(ByteBuffer& bytes, std::size_t size) {
    bytes.Resize(size);
}

template <typename Buffer>
bool Normalise(Buffer& bytes) {
    const std::string_view all = ViewOf(bytes);
    if (all.empty()) return false;  // an empty ByteBuffer may have no memory at all
    if (const void* nul = std::memchr(all.data(), '\0', all.size())) {
        SetSize(bytes, static_cast<std::size_t>(static_cast<const char*>(nul) - all.data()));
    }
    const std::string_view text = ViewOf(bytes);
    if (text.empty()) return false;
    if (HasCrLfLineEnds(text)) return true;
    // A CR right before an LF is always one line end with it, so the text can be rewritten from
    // the back, in place: first measure, then grow, then move every line to its final place.
    const std::size_t n = text.size();
    const std::size_t size = NormalisedSize(text);
    SetSize(bytes, size);
    WidenLineEnds(DataOf(bytes), n, size);
    return true;
}

}  // namespace

bool NormaliseLines(std::string& bytes) {
    return Normalise(bytes);
}

bool NormaliseLines(ByteBuffer& bytes) {
    return Normalise(bytes);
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
