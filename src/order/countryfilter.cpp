// SPDX-License-Identifier: GPL-3.0-or-later
#include "countryfilter.h"

#include "save/cp1252.h"

namespace tovix::order {

void CountryFilter::SetText(std::string_view text) {
    unmatchable_ = false;
    needle_ = text.empty() ? std::string() : Comparable(text);
}

void CountryFilter::SetUnmatchable() {
    // With no needle left, the flag alone keeps Active() true.
    needle_.clear();
    unmatchable_ = true;
}

bool CountryFilter::Shows(const save::TCountryRec& rec) const {
    if (!Active() || rec.Marked) return true;
    // This has to come before the search: the needle is empty here, and find() would report it in
    // every text.
    if (unmatchable_) return false;
    return Comparable(rec.Tag).find(needle_) != std::string::npos ||
           Comparable(rec.Name).find(needle_) != std::string::npos;
}

std::string CountryFilter::Comparable(std::string_view text) const {
    return fold_->Fold(save::Cp1252PlainLetters(text));
}

}  // namespace tovix::order
