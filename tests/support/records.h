// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "save/countryrec.h"

namespace tovix::testing {

// A list of the records given, in their order.
inline save::CountryList ListOf(const std::vector<save::TCountryRec>& records) {
    save::CountryList list;
    for (const save::TCountryRec& rec : records) list.Append(rec);
    return list;
}

// The tags of a list in its order; a marked country's with a "*" before it.
inline std::vector<std::string> TagsOf(const save::CountryList& list) {
    std::vector<std::string> tags;
    for (const save::TCountryRec& rec : list.Records()) {
        tags.push_back((rec.Marked ? "*" : "") + rec.Tag);
    }
    return tags;
}

}  // namespace tovix::testing
