// SPDX-License-Identifier: GPL-3.0-or-later
#include "markedtags.h"

#include <cstddef>

namespace tovix::order {

long long MarkedTags::IndexOf(std::string_view tag) const {
    if (folded_.empty()) return -1;  // the usual case while scanning: no fold needed
    // The stored entries are folded already, so one fold of `tag` serves the whole search.
    const std::string folded = fold_->Fold(tag);
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        if (folded_[i] == folded) return static_cast<long long>(i);
    }
    return -1;
}

void MarkedTags::Add(std::string_view tag) {
    if (IndexOf(tag) >= 0) return;
    // `tags_` keeps the spelling given and `folded_` its folded form at the same index; both must
    // grow and shrink together, since Remove erases from both at the index found in `folded_`.
    tags_.emplace_back(tag);
    folded_.push_back(fold_->Fold(tag));
}

void MarkedTags::Remove(std::string_view tag) {
    const long long i = IndexOf(tag);
    if (i < 0) return;
    const auto at = static_cast<std::ptrdiff_t>(i);
    tags_.erase(tags_.begin() + at);
    folded_.erase(folded_.begin() + at);
}

}  // namespace tovix::order
