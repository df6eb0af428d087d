// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "save/countryrec.h"

namespace tovix::order {

using save::TCountryRec;

// One signed sort key per column, in priority order. Key k means the field of column k - 1
// (FieldOfKey); a negative key sorts descending. Position 1 (index 0) always holds -1, so marked
// countries come first.
class SortOrder {
public:
    // One key for each column of the table.
    static constexpr int kLevels = save::kColumnCount;
    using KeyArray = std::array<std::int32_t, kLevels>;

    SortOrder();  // -1, 2, 3, ..., kLevels

    const KeyArray& Keys() const { return keys_; }

    // Brings key k (1 to kLevels) to the first place after the mark with the direction it last had;
    // promoting the key that is already there reverses it. Key 1 and keys out of range change
    // nothing.
    void PromoteSortKey(int k);

    // Three-way comparison (-1, 0, +1) of a and b under the whole order.
    int CompareCountries(const TCountryRec& a, const TCountryRec& b) const;

private:
    KeyArray keys_;
};

// -1, 0 or +1: the comparison of a and b under one signed key.
int CompareByKey(const TCountryRec& a, const TCountryRec& b, std::int32_t key);

// Sorts the list in place under `order`; records are only reordered.
void SortCountries(save::CountryList& countries, const SortOrder& order);

}  // namespace tovix::order
