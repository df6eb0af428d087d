// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "countryrec.h"
#include "gamedate.h"
#include "nametable.h"
#include "savetext.h"
#include "services.h"

namespace tovix::save {

// Membership of a tag in the set of marked tags, without regard to case.
class TagSet {
public:
    virtual ~TagSet() = default;
    virtual bool Contains(std::string_view tag) const = 0;
};

class NoTags final : public TagSet {
public:
    bool Contains(std::string_view) const override { return false; }
};

struct ScanContext {
    const CountryNames& names;
    const TagSet& marked;
    Progress& progress;
};

// Takes the next country block out of `text` and fills `rec`. Returns false, leaving `rec` and
// `text` as they were, when no "country = {" is left. Raises "'%s' is not a valid integer value",
// "Range check error" or "Floating point overflow" on malformed figures.
// When a keyword that the block lacks is taken from a later block, the text consumed on the way
// may hold the "country = {" of later blocks, which are then skipped; when `skipped` is given,
// their number is added to it.
bool ScanNextCountry(SaveText& text, TCountryRec& rec, const ScanContext& ctx,
                     std::size_t* skipped = nullptr);

struct ScanResult {
    // The "country = {" that the scan passed over (see ScanNextCountry): countries the save
    // holds that are missing from the list. 0 for a save in the expected order.
    std::size_t skippedCountries = 0;
    // The day of the save, from its header (HeaderDate); none when the header tells none.
    std::optional<GameDate> date;
    // Where the text ended, as its load found it (PendingLoad::Scan); the scan itself leaves it
    // as it is.
    TextEnd end;
};

// The scan loop of a rebuild: clears `countries`, reads the header's date, then appends one
// record per country found.
// On an error the records appended before it stay in `countries`.
ScanResult ScanAllCountries(SaveText& text, CountryList& countries, const ScanContext& ctx);

// The warning that tells the user of skipped country blocks: "N country blocks skipped: the save
// is not in the expected order" ("1 country block skipped: ..." for one).
std::string SkippedCountriesWarning(std::size_t skipped);

// The warnings that tell the user of a save whose text ended early (TextEnd), each to be shown
// after the save's name and ": ":
// - "the save ends inside a block: it was cut short, and the table may lack countries"
// - "a NUL byte at offset N ends the save's text: the bytes after it are left out"
// None for a text that ended as a save should.
std::vector<std::string> TextEndWarnings(const TextEnd& end);

}  // namespace tovix::save
