#pragma once

#include <cstdint>
#include <string_view>

#include "countryrec.h"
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
bool ScanNextCountry(SaveText& text, TCountryRec& rec, const ScanContext& ctx);

// The scan loop of a rebuild: clears `countries`, then appends one record per country found.
// On an error the records appended before it stay in `countries`.
void ScanAllCountries(SaveText& text, CountryList& countries, const ScanContext& ctx);

}  // namespace tovix::save
