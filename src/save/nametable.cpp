// SPDX-License-Identifier: GPL-3.0-or-later
#include "nametable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "error.h"
#include "filestate.h"
#include "nativepath.h"
#include "readfile.h"
#include "savetext.h"

namespace tovix::save {

namespace {

// FNV-1a over the bytes, each mapped through `folding` when one is given, folded to 32 bits.
std::uint32_t Fnv1a(std::string_view text, const ByteFolding* folding) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        hash = (hash ^ (folding ? (*folding)[byte] : byte)) * 1099511628211u;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool EqualUnderFolding(std::string_view a, std::string_view b, const ByteFolding& folding) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folding[static_cast<unsigned char>(a[i])] !=
            folding[static_cast<unsigned char>(b[i])]) {
            return false;
        }
    }
    return true;
}

// The length of the entry's key: the text before its first "=" (all of it when there is none).
// Keys are short, a tag of three characters, so a plain loop beats a library search here.
std::size_t KeyLength(std::string_view entry) {
    std::size_t i = 0;
    while (i < entry.size() && entry[i] != '=') ++i;
    return i;
}

std::string_view KeyOf(std::string_view entry) {
    return entry.substr(0, KeyLength(entry));
}

// The fewest slots (a power of two, at least 16) that hold `keys` keys at most three quarters
// full; no more keys than entries are counted.
std::size_t SlotsFor(std::size_t keys) {
    keys = std::min(keys, CountryNames::kMaxEntries);
    std::size_t slots = 16;
    while (slots / 4 * 3 < keys) slots *= 2;
    return slots;
}

std::size_t CountLineEnds(std::string_view text) {
    std::size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++count;
        p = static_cast<const char*>(lf) + 1;
    }
    return count;
}

}  // namespace

CountryNames::CountryNames(const CaseFold& fold) : fold_(&fold), byteFolding_(fold.SingleBytes()) {}

void CountryNames::Clear() {
    entries_.clear();
    foldedKeys_.clear();
    texts_.clear();  // names looked up keep their own texts
    joinedNames_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
    indexed_ = 0;
}

void CountryNames::Reserve(std::size_t count) {
    entries_.reserve(count);
    if (!byteFolding_) foldedKeys_.reserve(count);
    if (const std::size_t slots = SlotsFor(count); slots > slots_.size()) Rehash(slots);
}

std::string_view CountryNames::Keep(std::string text) {
    if (texts_.size() >= kMaxEntries) throw std::length_error("CountryNames: too many texts");
    return *texts_.emplace_back(std::make_shared<const std::string>(std::move(text)));
}

void CountryNames::Append(std::string entry) {
    const std::string_view text = Keep(std::move(entry));
    const auto index = static_cast<std::uint32_t>(texts_.size() - 1);
    const std::size_t key = KeyLength(text);
    if (key == text.size()) {
        AppendItem({text, {}, index, false});
    } else {
        AppendItem({text.substr(0, key), text.substr(key + 1), index, true});
    }
}

void CountryNames::AppendParts(std::string_view tag, std::string_view name) {
    if (texts_.empty()) throw std::logic_error("CountryNames: parts of no kept text");
    AppendItem({tag, name, static_cast<std::uint32_t>(texts_.size() - 1), true});
}

void CountryNames::AppendItem(const Item& item) {
    if (entries_.size() >= kMaxEntries) throw std::length_error("CountryNames: too many entries");
    if (slots_.size() / 4 * 3 <= indexed_) Rehash(SlotsFor(indexed_ + 1));
    const std::string_view key = KeyOf(item.head);
    std::string folded;
    const std::uint32_t hash = HashOf(key, folded);
    const std::size_t slot = Probe(key, folded, hash);
    const bool first = slots_[slot].entry == 0;
    // A name that is no one piece of a text is made whole once, for the first entry of its key
    // (the only one a lookup finds). Kept before anything else changes: should a later step fail,
    // a text more is all that stays.
    std::shared_ptr<const std::string> joinedName;
    if (first && item.joined && key.size() < item.head.size()) {
        joinedNames_.reserve(joinedNames_.size() + 1);
        std::string name(item.head.substr(key.size() + 1));
        name.append(1, '=').append(item.tail);
        joinedName = std::make_shared<const std::string>(std::move(name));
    }
    // Only the two appends below can fail, and the first is undone when the second does.
    if (!byteFolding_) foldedKeys_.push_back(std::move(folded));
    try {
        entries_.push_back(item);
    } catch (...) {
        if (!byteFolding_) foldedKeys_.pop_back();
        throw;
    }
    if (joinedName) {
        joinedNames_.emplace_back(static_cast<std::uint32_t>(entries_.size() - 1),
                                  std::move(joinedName));
    }
    if (first) {
        slots_[slot] = {static_cast<std::uint32_t>(entries_.size()), hash};
        ++indexed_;
    }
}

std::string CountryNames::Entry(std::size_t i) const {
    const Item& item = entries_.at(i);
    std::string text(item.head);
    if (item.joined) text.append(1, '=').append(item.tail);
    return text;
}

SharedName CountryNames::Lookup(std::string_view tag) const {
    if (slots_.empty()) return {};
    std::string folded;
    const std::uint32_t hash = HashOf(tag, folded);
    const Slot& slot = slots_[Probe(tag, folded, hash)];
    if (slot.entry == 0) return {};
    // The name part: all after the key and its "=". The key ends inside the head only when the
    // head holds a "=" of its own; with a tail after it, the name was made whole when the entry
    // was appended.
    const std::uint32_t entry = slot.entry - 1;
    const Item& item = entries_[entry];
    const std::size_t key = KeyLength(item.head);
    if (key == item.head.size()) {
        return item.joined ? SharedName(texts_[item.text], item.tail) : SharedName();
    }
    if (!item.joined) return SharedName(texts_[item.text], item.head.substr(key + 1));
    const auto joined =
        std::lower_bound(joinedNames_.begin(), joinedNames_.end(), entry,
                         [](const JoinedName& a, std::uint32_t e) { return a.first < e; });
    return SharedName(joined->second, *joined->second);
}

std::uint32_t CountryNames::HashOf(std::string_view key, std::string& folded) const {
    if (byteFolding_) return Fnv1a(key, byteFolding_);
    folded = fold_->Fold(key);
    return Fnv1a(folded, nullptr);
}

bool CountryNames::KeyEquals(std::size_t entry, std::string_view key,
                             std::string_view folded) const {
    if (byteFolding_) return EqualUnderFolding(KeyOf(entries_[entry].head), key, *byteFolding_);
    return foldedKeys_[entry] == folded;
}

std::size_t CountryNames::Probe(std::string_view key, std::string_view folded,
                                std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == 0) return i;
        if (slot.hash == hash && KeyEquals(slot.entry - 1, key, folded)) return i;
    }
}

void CountryNames::Rehash(std::size_t slotCount) {
    std::vector<Slot> slots(slotCount);
    const std::size_t mask = slotCount - 1;
    for (const Slot& slot : slots_) {
        if (slot.entry == 0) continue;
        std::size_t i = slot.hash & mask;
        while (slots[i].entry != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_.swap(slots);
}

std::string NameTablePath(const std::string& appDir) {
#ifdef _WIN32
    return appDir + "config\\text.csv";
#else
    return appDir + "config/text.csv";
#endif
}

std::string FindNameTable(const std::string& appDir, const std::string& savePath) {
    std::string beside = NameTablePath(appDir);
    if (LookAtFile(beside)) return beside;
    namespace fs = std::filesystem;
    // The program in a folder of its own inside the game's folder (as the Windows download
    // unzips).
    if (const fs::path program = fs::path(appDir).parent_path(); program.has_relative_path()) {
        std::string above = (program.parent_path() / "config" / "text.csv").string();
        if (LookAtFile(above)) return above;
    }
    if (savePath.empty()) return {};
    std::error_code ec;
    fs::path save = fs::absolute(FileSystemPath(savePath), ec);
    if (ec) save = FileSystemPath(savePath);
    for (fs::path dir = save.lexically_normal().parent_path(); !dir.empty();) {
        std::string table = CorePath(dir / "config" / "text.csv");
        if (LookAtFile(table)) return table;
        fs::path parent = dir.parent_path();
        if (parent == dir) break;  // the root
        dir = std::move(parent);
    }
    return {};
}

void LoadCountryNames(const std::string& path, CountryNames& names) {
    if (!LookAtFile(path)) return;
    names.Clear();
    std::string bytes;
    ReadWholeFile(path, bytes);
    ParseCountryNames(std::move(bytes), names);
}

void ParseCountryNames(std::string bytes, CountryNames& names) {
    NormaliseLines(bytes);  // an empty text simply fails below
    std::string_view text = names.Keep(std::move(bytes));

    // Reading starts at the first "MIN;", wherever it stands.
    if (const std::size_t min = text.find("MIN;"); min != std::string_view::npos) {
        text.remove_prefix(min);
    }
    // Each entry but the last takes at least one line end with it.
    names.Reserve(names.Count() + CountLineEnds(text) + 1);
    // Where the next ";" stands, from where it was last looked for. Lines only ever begin further
    // on, so a ";" found once serves every line that begins before it: a name that runs on over
    // many lines is looked for once, not once per line.
    const char* const end = text.data() + text.size();
    const char* semicolon = nullptr;
    for (;;) {
        const std::string_view tag = text.substr(0, 3);
        // The fourth character ends the tag and is skipped unseen; the name runs from the fifth up
        // to the next ";", across line ends if need be.
        if (text.size() <= 4) ThrowRangeCheck();
        const char* const nameStart = text.data() + 4;
        if (semicolon == nullptr || semicolon < nameStart) {
            const void* found =
                std::memchr(nameStart, ';', static_cast<std::size_t>(end - nameStart));
            if (found == nullptr) ThrowRangeCheck();
            semicolon = static_cast<const char*>(found);
        }
        const std::string_view name(nameStart, static_cast<std::size_t>(semicolon - nameStart));

        // The next line is the one after the tag's own line, even when the name ran past it.
        const std::size_t lineEnd = text.find("\r\n");
        const bool isLast = tag == "REB";
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 2);
        names.AppendParts(tag, name);
        if (isLast) return;
    }
}

}  // namespace tovix::save
