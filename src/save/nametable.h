// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services.h"
#include "sharedname.h"

namespace tovix::save {

// The tag-to-name list read from the game's text table. Each entry is the tag, "=" and the name.
// A lookup compares the entry's key (the text before its first "=") with the tag without regard
// to case and takes the first match.
//
// The list keeps the texts it is given, and entries are views into them: a table's names are
// parts of the table's own text, so that however far a name runs on, the list costs memory in
// proportion to the table. A name looked up shares the text it is part of (SharedName), so the
// records that carry it cost no more than the list, and keep that text when the list is cleared.
class CountryNames {
public:
    explicit CountryNames(const CaseFold& fold = AsciiCaseFold::Instance());

    // The most entries the list holds: its index numbers them in 32 bits.
    static constexpr std::size_t kMaxEntries = 0xFFFFFFFEu;

    void Clear();
    // Makes room for `count` entries in all, so that appending them moves nothing.
    void Reserve(std::size_t count);
    // Appends the entry text `entry`; beyond kMaxEntries entries raises std::length_error.
    void Append(std::string entry);
    // Keeps `text` as long as the list holds entries (until Clear), and as long as any name looked
    // up in it, and returns a view of it, for AppendParts.
    std::string_view Keep(std::string text);
    // Appends the entry made of `tag`, "=" and `name`, both parts of the text last given to Keep.
    void AppendParts(std::string_view tag, std::string_view name);

    std::size_t Count() const { return entries_.size(); }
    // The text of entry `i`.
    std::string Entry(std::size_t i) const;

    // The name part of the first entry whose key equals `tag` without regard to case; empty when
    // none does. The name shares the list's text: looking it up copies none of it.
    SharedName Lookup(std::string_view tag) const;

private:
    // An entry's text is `head`, then "=" and `tail` when `joined`; both lie in texts_[text].
    struct Item {
        std::string_view head;
        std::string_view tail;
        std::uint32_t text = 0;
        bool joined = false;
    };
    // The index: open addressing with linear probing over a power-of-two number of slots, one
    // slot for each distinct folded key, naming the first entry with that key.
    struct Slot {
        std::uint32_t entry = 0;  // the entry's index + 1; 0 marks a free slot
        std::uint32_t hash = 0;
    };

    void AppendItem(const Item& item);
    std::uint32_t HashOf(std::string_view key, std::string& folded) const;
    bool KeyEquals(std::size_t entry, std::string_view key, std::string_view folded) const;
    // The slot of `key`: the one that names its first entry, or the free slot where it belongs.
    std::size_t Probe(std::string_view key, std::string_view folded, std::uint32_t hash) const;
    void Rehash(std::size_t slotCount);

    const CaseFold* fold_;
    // A folding of single bytes is done on the fly; other foldings keep each entry's folded key.
    const ByteFolding* byteFolding_;
    // Shared with the names looked up; a text never moves once kept.
    std::vector<std::shared_ptr<const std::string>> texts_;
    // The names that are no one piece of a text, made whole once, for the first entry of a key
    // whose head holds a "=" of its own and whose tail follows, by entry index (ascending).
    using JoinedName = std::pair<std::uint32_t, std::shared_ptr<const std::string>>;
    std::vector<JoinedName> joinedNames_;
    std::vector<Item> entries_;
    std::vector<std::string> foldedKeys_;
    std::vector<Slot> slots_;
    std::size_t indexed_ = 0;  // distinct keys in the index
};

// The table's path below the program's directory `appDir` (which ends in a separator).
std::string NameTablePath(const std::string& appDir);

// The name table to read for the program in `appDir` (ending in a separator) and the save at
// `savePath`: the one beside the program when it is there, so that nothing changes for a
// program placed in the game's folder; else the one in the folder above the program's (the
// program unzipped into a folder of its own inside the game's folder); otherwise the first
// config/text.csv in the save's folder or in the folders above it, nearest first, up to the root
// (a game keeps its saves a few levels below its own folder). A relative `savePath` counts from
// the current directory; its folders are walked as written, ".." taken away textually. Empty
// when there is no table in any of these places (a directory named text.csv does not count). An
// empty `savePath` looks beside the program and in the folder above it only.
std::string FindNameTable(const std::string& appDir, const std::string& savePath);

// Reads the table at `path` into `names`. A missing file (no file there, or a directory) is no
// error and leaves `names` as it was; a file is there whatever its time. Raises "Cannot open file
// %s" or "Cannot read file %s" when the file cannot be read, and "Range check error" when the
// text runs out before the "REB" line; the entries read until then stay in `names`.
void LoadCountryNames(const std::string& path, CountryNames& names);

// The reading rules on a text already in memory (the file's bytes), which the list keeps.
void ParseCountryNames(std::string bytes, CountryNames& names);

}  // namespace tovix::save
