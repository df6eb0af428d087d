#include "nametable.h"

#include "error.h"
#include "fileage.h"
#include "savetext.h"

namespace tovix::save {

void CountryNames::Clear() {
    entries_.clear();
    firstByKey_.clear();
}

void CountryNames::Append(std::string entry) {
    const std::string_view view(entry);
    const std::string_view key = view.substr(0, view.find('='));
    firstByKey_.try_emplace(fold_->Fold(key), entries_.size());
    entries_.push_back(std::move(entry));
}

std::string CountryNames::Lookup(std::string_view tag) const {
    const auto it = firstByKey_.find(fold_->Fold(tag));
    if (it == firstByKey_.end()) return {};
    const std::string& entry = entries_[it->second];
    return entry.substr(entry.find('=') + 1);
}

std::string NameTablePath(const std::string& appDir) {
#ifdef _WIN32
    return appDir + "config\\text.csv";
#else
    return appDir + "config/text.csv";
#endif
}

void LoadCountryNames(const std::string& path, CountryNames& names) {
    if (FileAge(path) == -1) return;
    names.Clear();
    std::string bytes;
    ReadWholeFile(path, bytes);
    ParseCountryNames(std::move(bytes), names);
}

void ParseCountryNames(std::string bytes, CountryNames& names) {
    NormaliseLines(bytes);  // an empty text simply fails below

    // Reading starts at the first "MIN;", wherever it stands.
    std::string_view text(bytes);
    if (const std::size_t min = text.find("MIN;"); min != std::string_view::npos) {
        text.remove_prefix(min);
    }
    for (;;) {
        const std::string_view tag = text.substr(0, 3);
        // The fourth character ends the tag and is skipped unseen; the name runs from the fifth up
        // to the next ";", across line ends if need be.
        std::size_t pos = 4;
        while (pos < text.size() && text[pos] != ';') ++pos;
        if (pos >= text.size()) ThrowRangeCheck();
        const std::string_view name = text.substr(4, pos - 4);
        std::string entry;
        entry.reserve(tag.size() + 1 + name.size());
        entry.append(tag).append("=").append(name);

        // The next line is the one after the tag's own line, even when the name ran past it.
        const std::size_t lineEnd = text.find("\r\n");
        const bool isLast = tag == "REB";
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 2);
        names.Append(std::move(entry));
        if (isLast) return;
    }
}

}  // namespace tovix::save
