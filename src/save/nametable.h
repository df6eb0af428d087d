#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services.h"

namespace tovix::save {

// The tag-to-name list read from the game's text table. Each entry is the tag, "=" and the name.
// A lookup compares the entry's key (the text before its first "=") with the tag without regard
// to case and takes the first match.
class CountryNames {
public:
    explicit CountryNames(const CaseFold& fold = AsciiCaseFold::Instance());

    // The most entries the list holds: its index numbers them in 32 bits.
    static constexpr std::size_t kMaxEntries = 0xFFFFFFFEu;

    void Clear();
    // Makes room for `count` entries in all, so that appending them moves nothing.
    void Reserve(std::size_t count);
    // Appends an entry; beyond kMaxEntries entries raises std::length_error.
    void Append(std::string entry);
    std::size_t Count() const { return entries_.size(); }
    const std::string& Entry(std::size_t i) const { return entries_.at(i); }

    // The name part of the first entry whose key equals `tag` without regard to case; empty when
    // none does.
    std::string Lookup(std::string_view tag) const;

private:
    // The index: open addressing with linear probing over a power-of-two number of slots, one
    // slot for each distinct folded key, naming the first entry with that key.
    struct Slot {
        std::uint32_t entry = 0;  // the entry's index + 1; 0 marks a free slot
        std::uint32_t hash = 0;
    };

    std::uint32_t HashOf(std::string_view key, std::string& folded) const;
    bool KeyEquals(std::size_t entry, std::string_view key, std::string_view folded) const;
    // The slot of `key`: the one that names its first entry, or the free slot where it belongs.
    std::size_t Probe(std::string_view key, std::string_view folded, std::uint32_t hash) const;
    void Rehash(std::size_t slotCount);

    const CaseFold* fold_;
    // The plain ASCII folding is done on the fly; other foldings keep each entry's folded key.
    bool asciiFold_;
    std::vector<std::string> entries_;
    std::vector<std::string> foldedKeys_;
    std::vector<Slot> slots_;
    std::size_t indexed_ = 0;  // distinct keys in the index
};

// The table's path below the program's directory `appDir` (which ends in a separator).
std::string NameTablePath(const std::string& appDir);

// The name table to read for the program in `appDir` (ending in a separator) and the save at
// `savePath`: the one beside the program when it is there, so that nothing changes for a
// program placed in the game's folder; otherwise the first config/text.csv in the save's folder
// or in the folders above it, nearest first, up to the root (a game keeps its saves a few levels
// below its own folder). A relative `savePath` counts from the current directory; its folders are
// walked as written, ".." taken away textually. Empty when there is no table in any of these
// places (a directory named text.csv does not count). An empty `savePath` looks beside the
// program only.
std::string FindNameTable(const std::string& appDir, const std::string& savePath);

// Reads the table at `path` into `names`. A missing file (file age -1) is no error and leaves
// `names` as it was. Raises "Cannot open file %s" when the file cannot be read, and
// "Range check error" when the text runs out before the "REB" line; the entries read until then
// stay in `names`.
void LoadCountryNames(const std::string& path, CountryNames& names);

// The reading rules on a text already in memory (the file's bytes).
void ParseCountryNames(std::string bytes, CountryNames& names);

}  // namespace tovix::save
