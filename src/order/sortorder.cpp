// SPDX-License-Identifier: GPL-3.0-or-later
#include "sortorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "save/stdfill.h"

namespace tovix::order {

namespace {

template <typename T>
int Three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Texts compare as unsigned bytes: no case folding, no locale. Tags and names are short, so
// the bytes are compared here rather than by a call to memcmp.
int CompareBytes(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return Three(a.size(), b.size());
}

template <typename T>
int Compare(const T& a, const T& b) {
    return Three(a, b);
}
int Compare(const std::string& a, const std::string& b) {
    return CompareBytes(a, b);
}
// Countries of one tag share their name: such names are equal without a look at their bytes,
// however long the name.
int Compare(const save::SharedName& a, const save::SharedName& b) {
    return a.SameText(b) ? 0 : CompareBytes(a, b);
}

using save::FieldOfKey;
using save::FieldPointer;

}  // namespace

SortOrder::SortOrder() {
    for (int i = 0; i < kLevels; ++i) keys_[i] = i + 1;
    keys_[0] = -1;
}

void SortOrder::PromoteSortKey(int k) {
    if (k <= 1 || k > kLevels) return;
    for (int p = kLevels - 1; p >= 1; --p) {
        if (std::abs(keys_[p]) != k) continue;
        if (p == 1) {
            keys_[1] = -keys_[1];
        } else {
            std::rotate(keys_.begin() + 1, keys_.begin() + p, keys_.begin() + p + 1);
        }
        return;
    }
}

int SortOrder::CompareCountries(const TCountryRec& a, const TCountryRec& b) const {
    for (const std::int32_t key : keys_) {
        if (const int c = CompareByKey(a, b, key)) return c;
    }
    return 0;
}

int CompareByKey(const TCountryRec& a, const TCountryRec& b, std::int32_t key) {
    const int c = std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), std::monostate>) {
                return 0;
            } else {
                return Compare(a.*field, b.*field);
            }
        },
        FieldOfKey(key));
    return key < 0 ? -c : c;
}

namespace {

// A record's place under the first two keys in one number: where two records' numbers differ,
// they compare the same way under the whole order, so std::sort needs to read the records
// themselves only where the numbers are equal. The first key is the mark (one bit); the second
// one's field is mapped to 63 bits that never decrease as the field grows (reversed when it
// sorts descending).
class Summary {
public:
    Summary(const std::vector<TCountryRec>& records, const SortOrder::KeyArray& keys)
        : mark_(keys[0]), second_(keys[1]) {
        // A field that cannot be summed up leaves only the mark's bit; a NaN compares equal to
        // everything, which no number can stand for.
        if (std::abs(mark_) != 1) mark_ = 0;
        const FieldPointer second = FieldOfKey(second_);
        if (const auto* field = std::get_if<double TCountryRec::*>(&second)) {
            for (const TCountryRec& rec : records) {
                if (std::isnan(rec.**field)) second_ = 0;
            }
        }
    }

    bool Usable() const { return mark_ != 0; }
    // Whether two records of equal summaries are equal under the first two keys: the mark and a
    // field whose code loses nothing (a whole number or yes/no; a figure's last bit and a text's
    // bytes after the seventh go).
    bool HoldsTwoKeys() const {
        const FieldPointer second = FieldOfKey(second_);
        return Usable() && (std::holds_alternative<std::int32_t TCountryRec::*>(second) ||
                            std::holds_alternative<bool TCountryRec::*>(second));
    }

    std::uint64_t Of(const TCountryRec& rec) const {
        std::uint64_t mark = rec.Marked ? 1 : 0;
        if (mark_ < 0) mark ^= 1;
        std::uint64_t rest = std::visit(
            [&rec](auto field) -> std::uint64_t {
                if constexpr (std::is_same_v<decltype(field), std::monostate>) {
                    return 0;
                } else {
                    return Code(rec.*field);
                }
            },
            FieldOfKey(second_));
        if (second_ < 0) rest = ~rest;
        return (mark << 63) | (rest >> 1);
    }

private:
    // Each field as 64 bits in the same order, its most significant bits first; ties where the
    // field's own order has them or where the code runs out (texts beyond seven bytes).
    static std::uint64_t Code(bool value) { return value ? std::uint64_t{1} << 63 : 0; }

    // The first seven bytes, unsigned, a missing byte as 0: a shorter text never gets the larger
    // code, and the eighth byte stays 0 so that the shift into 63 bits loses nothing.
    static std::uint64_t Code(std::string_view text) {
        std::uint64_t code = 0;
        for (std::size_t i = 0; i < 7; ++i) {
            code <<= 8;
            if (i < text.size()) code |= static_cast<unsigned char>(text[i]);
        }
        return code << 8;
    }

    static std::uint64_t Code(std::int32_t value) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value) ^ 0x80000000u) << 32;
    }

    // The bits of a double in its numeric order: negatives reversed, positives above them; both
    // zeros the same.
    static std::uint64_t Code(double value) {
        if (value == 0) value = 0;
        const auto bits = save::BitCast<std::uint64_t>(value);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    }

    std::int32_t mark_;
    std::int32_t second_;
};

struct Place {
    std::uint64_t summary;
    std::size_t from;
};

}  // namespace

void SortCountries(save::CountryList& countries, const SortOrder& order) {
    // The places are sorted, not the records: most comparisons are of two numbers in one array,
    // a move is of a place, and each record moves once at the end. The comparison of two places
    // always has the result of CompareCountries on their records, and std::sort decides by
    // comparisons alone, so the order, ties included, is the one it gives on the records.
    auto& records = countries.Records();
    const Summary summary(records, order.Keys());
    std::vector<Place> places(records.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        places[i] = {summary.Usable() ? summary.Of(records[i]) : 0, i};
    }
    // Records of equal summaries are compared key by key, from the first key the summary does not
    // hold whole: a whole-number column (a technology, badboy) has many ties.
    const SortOrder::KeyArray& keys = order.Keys();
    const std::size_t firstKey = summary.HoldsTwoKeys() ? 2 : 0;
    std::sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
        if (a.summary != b.summary) return a.summary < b.summary;
        for (std::size_t k = firstKey; k < keys.size(); ++k) {
            if (const int c = CompareByKey(records[a.from], records[b.from], keys[k])) return c < 0;
        }
        return false;
    });
    // Position i takes the record from position places[i].from: each cycle of that permutation
    // is followed once, with one record held aside. A position that is done gets from = i.
    for (std::size_t start = 0; start < places.size(); ++start) {
        if (places[start].from == start) continue;
        TCountryRec held = std::move(records[start]);
        std::size_t i = start;
        while (places[i].from != start) {
            const std::size_t next = places[i].from;
            records[i] = std::move(records[next]);
            places[i].from = i;
            i = next;
        }
        records[i] = std::move(held);
        places[i].from = i;
    }
}

}  // namespace tovix::order
