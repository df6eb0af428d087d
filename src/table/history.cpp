// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/history.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "save/error.h"
#include "save/filestate.h"
#include "save/loadsavefile.h"
#include "save/savetext.h"
#include "save/scanner.h"
#include "save/texthash.h"
#include "table/celltext.h"
#include "table/tablechanges.h"

namespace tovix::table {

save::TCountryRec HistoryCountry::Record() const {
    save::TCountryRec rec;
    for (std::size_t i = 0; i < kFigureColumns.size(); ++i) {
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::int32_t save::TCountryRec::*>) {
                    rec.*field = static_cast<std::int32_t>(figures[i]);
                } else if constexpr (std::is_same_v<Field, double save::TCountryRec::*>) {
                    rec.*field = figures[i];
                }
            },
            save::kColumns[static_cast<std::size_t>(kFigureColumns[i])].field);
    }
    return rec;
}

namespace {

HistoryCountry CountryOf(const save::TCountryRec& rec) {
    HistoryCountry country;
    // Through the cell texts, which give tag and name byte for byte.
    country.tag = CellText(rec, save::ColumnIndex(save::Column::Tag), '.');
    country.name = CellText(rec, save::ColumnIndex(save::Column::Country), '.');
    for (std::size_t i = 0; i < kFigureColumns.size(); ++i) {
        country.figures[i] = FigureOf(rec, kFigureColumns[i]);
    }
    return country;
}

}  // namespace

HistorySave SaveOfTable(std::string path, const save::CountryList& countries,
                        const save::ScanResult& scan, std::int64_t fileTime,
                        std::string_view text) {
    HistorySave save;
    save.path = std::move(path);
    save.gameDate = scan.date;
    save.fileTime = fileTime;
    save.skippedCountries = scan.skippedCountries;
    save.end = scan.end;
    save.countries.reserve(countries.Count());
    for (const save::TCountryRec& rec : countries.Records()) {
        save.countries.push_back(CountryOf(rec));
    }
    save.textSize = text.size();
    // A fixed hash, the same with every C++ library and on wasm32, so that which saves count
    // as one does not depend on the build.
    save.textHash = save::TextHash::Of(text);
    return save;
}

bool HeaderAndNulsOnly(const save::CountryList& countries, const save::ScanResult& scan) {
    return scan.end.nulAt && !scan.end.bytesAfterNul && countries.Count() == 0;
}

History History::Read(const std::vector<std::string>& paths, const save::CountryNames& names,
                      save::Progress& progress) {
    History history;
    // One text and one read buffer serve every save in turn.
    save::LoadBuffers buffers;
    save::SaveText text;
    save::CountryList countries;
    const save::NoTags noMarks;
    const save::ScanContext context{names, noMarks, progress};
    for (const std::string& path : paths) {
        save::FileState state;
        std::optional<save::ScanResult> scan;
        try {
            save::PendingLoad load(path, buffers);
            scan = load.Scan(text, countries, context, nullptr, nullptr, &state);
        } catch (const std::exception& e) {
            history.failures_.push_back({path, save::ErrorMessage(e), std::current_exception()});
            continue;
        }
        if (!scan) {
            history.failures_.push_back({path, std::string(save::kInvalidFileMessage), nullptr});
            continue;
        }
        if (HeaderAndNulsOnly(countries, *scan)) {
            history.failures_.push_back({path, std::string(kHeaderAndNulsMessage), nullptr});
            continue;
        }
        // A text of the same size and hash is the same save, be it the same file read twice
        // (under any of its names) or a copy. A file that changed while the history was read
        // is two saves.
        HistorySave save = SaveOfTable(path, countries, *scan, state.written, text.Whole());
        if (const HistorySave* same = history.SameSave(save)) {
            history.duplicates_.push_back({path, same->path});
            continue;
        }
        history.saves_.push_back(std::move(save));
    }
    history.Arrange();
    return history;
}

const HistorySave* History::SameSave(const HistorySave& save) const {
    const auto same = std::find_if(saves_.begin(), saves_.end(), [&](const HistorySave& s) {
        return s.textSize == save.textSize && s.textHash == save.textHash;
    });
    return same == saves_.end() ? nullptr : &*same;
}

void History::Add(HistorySave save) {
    saves_.push_back(std::move(save));
    Arrange();
}

void History::Arrange() {
    const bool allDated = std::all_of(saves_.begin(), saves_.end(),
                                      [](const HistorySave& s) { return s.gameDate.has_value(); });
    order_ = allDated ? HistoryOrder::GameDate : HistoryOrder::FileTime;
    std::stable_sort(saves_.begin(), saves_.end(),
                     [allDated](const HistorySave& a, const HistorySave& b) {
                         if (allDated && *a.gameDate != *b.gameDate) {
                             return *a.gameDate < *b.gameDate;
                         }
                         return a.fileTime < b.fileTime;
                     });
    // Versions of one path (a save the game wrote again) share its name.
    std::vector<std::string> paths;
    for (const HistorySave& s : saves_) {
        if (std::find(paths.begin(), paths.end(), s.path) == paths.end()) paths.push_back(s.path);
    }
    const std::vector<std::string> shown = ShownNames(paths);
    for (HistorySave& s : saves_) {
        s.shown = shown[static_cast<std::size_t>(std::find(paths.begin(), paths.end(), s.path) -
                                                 paths.begin())];
    }
}

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

}  // namespace

std::vector<std::string> ShownNames(const std::vector<std::string>& paths) {
    // Where each path's endings start: its file name's, then one folder more each, then 0.
    std::vector<std::vector<std::size_t>> starts(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        for (std::size_t j = path.size(); j-- > 0;) {
            if (IsSeparator(path[j]) && j + 1 < path.size() && !IsSeparator(path[j + 1])) {
                starts[i].push_back(j + 1);
            }
        }
        if (starts[i].empty() || starts[i].back() != 0) starts[i].push_back(0);
    }
    std::vector<std::size_t> level(paths.size(), 0);
    const auto ending = [&](std::size_t i) {
        return std::string_view(paths[i]).substr(starts[i][level[i]]);
    };
    // Every ending that another path shares grows by a folder, until none does or the paths
    // are whole.
    for (bool grown = true; grown;) {
        grown = false;
        std::unordered_map<std::string_view, std::size_t> count;
        for (std::size_t i = 0; i < paths.size(); ++i) ++count[ending(i)];
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (count[ending(i)] > 1 && level[i] + 1 < starts[i].size()) {
                ++level[i];
                grown = true;
            }
        }
    }
    std::vector<std::string> shown;
    shown.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) shown.emplace_back(ending(i));
    return shown;
}

}  // namespace tovix::table
