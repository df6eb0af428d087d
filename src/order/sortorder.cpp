#include "sortorder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tovix::order {

namespace {

template <typename T>
int Three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Texts compare as unsigned bytes: no case folding, no locale.
int CompareBytes(const std::string& a, const std::string& b) {
    const int c = a.compare(b);  // char_traits<char>::compare compares as unsigned char
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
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
    auto& records = countries.Records();
    std::sort(records.begin(), records.end(), [&order](const TCountryRec& a, const TCountryRec& b) {
        return order.CompareCountries(a, b) < 0;
    });
}

}  // namespace tovix::order
