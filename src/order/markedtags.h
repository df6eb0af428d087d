// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "save/scanner.h"
#include "save/services.h"

namespace tovix::order {

// The tags the user has marked, in marking order, without duplicates. Membership ignores case.
class MarkedTags final : public save::TagSet {
public:
    explicit MarkedTags(const save::CaseFold& fold = save::AsciiCaseFold::Instance())
        : fold_(&fold) {}

    bool Contains(std::string_view tag) const override { return IndexOf(tag) >= 0; }

    // Index of the first entry equal to `tag` without regard to case, or -1.
    long long IndexOf(std::string_view tag) const;

    // Appends `tag` unless an entry already matches it.
    void Add(std::string_view tag);
    // Deletes the first entry that matches `tag`, if any.
    void Remove(std::string_view tag);

    std::size_t Count() const { return tags_.size(); }
    const std::string& Tag(std::size_t i) const { return tags_.at(i); }

private:
    const save::CaseFold* fold_;
    std::vector<std::string> tags_;
    std::vector<std::string> folded_;
};

}  // namespace tovix::order
