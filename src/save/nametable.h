#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services.h"

namespace tovix::save {

// The tag-to-name list read from the game's text table. Each entry is the tag, "=" and the name.
// A lookup compares the entry's key (the text before its first "=") with the tag without regard
// to case and takes the first match.
class CountryNames {
public:
    explicit CountryNames(const CaseFold& fold = AsciiCaseFold::Instance()) : fold_(&fold) {}

    void Clear();
    void Append(std::string entry);
    std::size_t Count() const { return entries_.size(); }
    const std::string& Entry(std::size_t i) const { return entries_.at(i); }

    // The name part of the first entry whose key equals `tag` without regard to case; empty when
    // none does.
    std::string Lookup(std::string_view tag) const;

private:
    const CaseFold* fold_;
    std::vector<std::string> entries_;
    std::unordered_map<std::string, std::size_t> firstByKey_;
};

// The table's path below the program's directory `appDir` (which ends in a separator).
std::string NameTablePath(const std::string& appDir);

// Reads the table at `path` into `names`. A missing file (file age -1) is no error and leaves
// `names` as it was. Raises "Cannot open file %s" when the file cannot be read, and
// "Range check error" when the text runs out before the "REB" line; the entries read until then
// stay in `names`.
void LoadCountryNames(const std::string& path, CountryNames& names);

// The reading rules on a text already in memory (the file's bytes).
void ParseCountryNames(std::string bytes, CountryNames& names);

}  // namespace tovix::save
