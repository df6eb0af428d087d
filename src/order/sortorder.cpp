#include "sortorder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tovix::order {

namespace {

template <typename T>
int Three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Texts compare as unsigned bytes: no case folding, no locale. Tags and names are short, so
// the bytes are compared here rather than by a call to memcmp.
int CompareBytes(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return Three(a.size(), b.size());
}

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
    int c = 0;
    switch (std::abs(key)) {
        case 1:
            c = Three(a.Marked, b.Marked);
            break;
        case 2:
            c = CompareBytes(a.Tag, b.Tag);
            break;
        case 3:
            c = CompareBytes(a.Name, b.Name);
            break;
        case 4:
            c = Three(a.BadBoy, b.BadBoy);
            break;
        case 5:
            c = Three(a.Treasury, b.Treasury);
            break;
        case 6:
            c = Three(a.Income, b.Income);
            break;
        case 7:
            c = Three(a.Inflation, b.Inflation);
            break;
        case 8:
            c = Three(a.Land, b.Land);
            break;
        case 9:
            c = Three(a.Naval, b.Naval);
            break;
        case 10:
            c = Three(a.Stability, b.Stability);
            break;
        case 11:
            c = Three(a.Trade, b.Trade);
            break;
        case 12:
            c = Three(a.Infra, b.Infra);
            break;
        default:
            break;
    }
    return key < 0 ? -c : c;
}

void SortCountries(save::CountryList& countries, const SortOrder& order) {
    // The positions are sorted, not the records: a comparison reads two records, but a move
    // is then of a number, and each record moves once at the end. std::sort decides only by
    // comparisons, so the order is the one it gives on the records themselves.
    auto& records = countries.Records();
    std::vector<std::size_t> from(records.size());
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = i;
    std::sort(from.begin(), from.end(), [&](std::size_t a, std::size_t b) {
        return order.CompareCountries(records[a], records[b]) < 0;
    });
    // Position i takes the record from position from[i]: each cycle of that permutation is
    // followed once, with one record held aside. A position that is done gets from[i] = i.
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) continue;
        TCountryRec held = std::move(records[start]);
        std::size_t i = start;
        while (from[i] != start) {
            const std::size_t next = from[i];
            records[i] = std::move(records[next]);
            from[i] = i;
            i = next;
        }
        records[i] = std::move(held);
        from[i] = i;
    }
}

}  // namespace tovix::order
