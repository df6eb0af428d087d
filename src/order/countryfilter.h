// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "save/countryrec.h"
#include "save/services.h"

namespace tovix::order {

// Which countries a filtered table shows: those whose tag or name contains the filter's text,
// compared without regard to letter case (by the same folding as the marks) and to accents (by
// the plain letters of Windows-1252, save::Cp1252PlainLetters): "bo" finds Böburg and "bö"
// Bormark. Marked countries always show. An empty text shows every country.
class CountryFilter {
public:
    explicit CountryFilter(const save::CaseFold& fold = save::AsciiCaseFold::Instance())
        : fold_(&fold) {}

    // `text` is in the code page of the tags and names.
    void SetText(std::string_view text);
    // A text that no tag or name can contain (it holds a character outside their code page):
    // only marked countries are shown.
    void SetUnmatchable();
    void Clear() { SetText({}); }

    // True while the filter hides anything at all.
    bool Active() const { return unmatchable_ || !needle_.empty(); }
    bool Shows(const save::TCountryRec& rec) const;

private:
    // `text` as it is compared: in plain letters, then case folded (the fold may change the
    // encoding, so the code page's letters are read first).
    std::string Comparable(std::string_view text) const;

    const save::CaseFold* fold_;
    std::string needle_;  // folded
    bool unmatchable_ = false;
};

}  // namespace tovix::order
