// SPDX-License-Identifier: GPL-3.0-or-later
#include "countryfilter.h"

namespace tovix::order {

void CountryFilter::SetText(std::string_view text) {
    unmatchable_ = false;
    needle_ = text.empty() ? std::string() : fold_->Fold(text);
}

void CountryFilter::SetUnmatchable() {
    needle_.clear();
    unmatchable_ = true;
}

bool CountryFilter::Shows(const save::TCountryRec& rec) const {
    if (!Active() || rec.Marked) return true;
    if (unmatchable_) return false;
    return fold_->Fold(rec.Tag).find(needle_) != std::string::npos ||
           fold_->Fold(rec.Name).find(needle_) != std::string::npos;
}

}  // namespace tovix::order
