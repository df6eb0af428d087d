// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "save/countryrec.h"
#include "save/gamedate.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "save/services.h"
#include "table/columns.h"

// The campaign over time: the countries' figures in a row of saves of one game, ordered by date.
namespace tovix::table {

// The figure columns (those of the column table whose change is shown), in the table's order.
inline constexpr std::array<int, FigureCount()> kFigureColumns = [] {
    std::array<int, FigureCount()> columns{};
    std::size_t next = 0;
    for (int col = 0; col < save::kColumnCount; ++col) {
        if (IsFigureColumn(col)) columns[next++] = col;
    }
    return columns;
}();

// One country of one save, as a history keeps it: its tag, its name and its figures, nothing
// else of the save.
struct HistoryCountry {
    std::string tag;
    std::string name;
    std::array<double, FigureCount()> figures{};  // figures[i] is that of kFigureColumns[i]

    // A record with the figures and nothing else, for the cell texts of the column table.
    save::TCountryRec Record() const;
};

// One save of a history.
struct HistorySave {
    std::string path;   // as it was given
    std::string shown;  // its file name, with as many of its folders as tell it from the others
    std::optional<save::GameDate> gameDate;  // from the save's header
    std::int64_t fileTime = 0;  // its last write when it was read, in nanoseconds since 1970 (UTC)
    std::size_t skippedCountries = 0;       // country blocks the scan passed over
    save::TextEnd end;                      // where its text ended (TextEndWarnings)
    std::vector<HistoryCountry> countries;  // in the order the save lists them
    // Its text's size and hash: a save of the same size and hash is the same save.
    std::size_t textSize = 0;
    std::uint64_t textHash = 0;
};

// The save at `path` as a history keeps it, from the table a scan of `text` made: `countries`
// in the order the save lists them, `scan` what else the scan found, `fileTime` the last write
// of the version read.
HistorySave SaveOfTable(std::string path, const save::CountryList& countries,
                        const save::ScanResult& scan, std::int64_t fileTime, std::string_view text);

// What a file is that holds a save's header and then nothing but NUL bytes (space the game took
// for a save it never wrote, or a copy cut short): no country and no day of the game can come of
// it, so the history takes no point of it. Listed as a failure with this message.
inline constexpr std::string_view kHeaderAndNulsMessage =
    "only a save's header, then NUL bytes: no save to take into the history";

// Whether a scan that gave `countries` and `scan` read such a file: its text ended at a NUL with
// nothing but NULs after it, and held no country.
bool HeaderAndNulsOnly(const save::CountryList& countries, const save::ScanResult& scan);

// A save that could not be read.
struct HistoryFailure {
    std::string path;
    // kInvalidFileMessage, kHeaderAndNulsMessage, or the error's message (ErrorMessage)
    std::string message;
    std::exception_ptr error;  // the error; null for a missing file or one that is not a save
};

// Hands `use` the error that ended a failed read, as the std::exception it is, and gives what
// `use` returns; nothing when the failure has no error (a missing file, one that is not a save)
// or an error of another kind.
template <class Use>
auto WithFailureError(const HistoryFailure& failure, Use&& use)
    -> std::optional<std::invoke_result_t<Use&, const std::exception&>> {
    if (!failure.error) return std::nullopt;
    try {
        std::rethrow_exception(failure.error);
    } catch (const std::exception& e) {
        return use(e);
    } catch (...) {
    }
    return std::nullopt;
}

// A save that was the same as one read before it: the same bytes, in the same file read again
// or in a copy. It is one save of the history, listed under the first name.
struct HistoryDuplicate {
    std::string path;
    std::string sameAs;
};

// How the saves of a history are ordered.
enum class HistoryOrder {
    GameDate,  // by the day of the game; saves of one day by their file times
    FileTime,  // by their file times, since at least one save has no game date
};

class History {
public:
    // The saves, earliest first; saves of the same date and file time in the order given.
    const std::vector<HistorySave>& Saves() const { return saves_; }
    HistoryOrder Order() const { return order_; }
    // In the order the saves were given.
    const std::vector<HistoryFailure>& Failures() const { return failures_; }
    const std::vector<HistoryDuplicate>& Duplicates() const { return duplicates_; }

    // Reads the saves at `paths`, given in any order, one after the other through the load path
    // of a single table (never storing a path as LoadPath), with the names of `names`. A save
    // that fails is listed among the failures and the others stand. Memory: the figures of the
    // saves, and at most two texts at a time, whatever the number of saves.
    static History Read(const std::vector<std::string>& paths, const save::CountryNames& names,
                        save::Progress& progress);

    // The save of the history with the same text as `save`, if there is one.
    const HistorySave* SameSave(const HistorySave& save) const;
    // Adds a save read elsewhere (a table the viewer built) in its place in the order.
    void Add(HistorySave save);

private:
    void Arrange();

    std::vector<HistorySave> saves_;
    HistoryOrder order_ = HistoryOrder::GameDate;
    std::vector<HistoryFailure> failures_;
    std::vector<HistoryDuplicate> duplicates_;
};

// The shortest endings of `paths` (whole folder names and the file name, "/" and, on Windows,
// "\" between them) that tell each from every other; a path that equals another stays whole.
std::vector<std::string> ShownNames(const std::vector<std::string>& paths);

}  // namespace tovix::table
