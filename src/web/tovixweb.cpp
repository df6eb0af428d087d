// SPDX-License-Identifier: GPL-3.0-or-later
// The core for a page: one Table keeps what the viewer's window keeps (the save's table, its
// order, the marks, the filter, what changed since the previous read, the history) and answers
// with the core's own texts, so that no rule of the table is written again in JavaScript. Bytes
// come in as they are (a Uint8Array); texts go out as UTF-8, which embind copies into JavaScript
// strings that JavaScript owns, so nothing the page keeps points into the module's memory.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "order/countryfilter.h"
#include "order/markedtags.h"
#include "order/presses.h"
#include "order/sortorder.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "table/celltext.h"
#include "table/columns.h"
#include "table/history.h"
#include "table/historychart.h"
#include "table/historyformat.h"
#include "table/jsonformat.h"
#include "table/tablechanges.h"
#include "table/tableformat.h"

namespace tovix::web {

namespace {

using emscripten::val;

// The outcome of a read, with the exit statuses of tovix-table: 0 read, 1 an error in the save's
// content, 2 not a save, 71 out of memory or another failure.
val Outcome(int status, const std::string& message, const std::string& warning) {
    val result = val::object();
    result.set("status", status);
    result.set("message", save::Cp1252ToUtf8(message));
    result.set("warning", warning);
    return result;
}

// Bytes for a file, in a Uint8Array of their own: a copy, since a view of the module's memory
// is left empty when that memory grows; and bytes, not a string, since a string made from
// UTF-8 loses a leading byte-order mark.
val Bytes(const std::string& bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(),
                                            reinterpret_cast<const unsigned char*>(bytes.data())));
}

// The bytes of a Uint8Array, copied in one step (embind's conversion to std::string copies
// them one at a time, which costs a large save seconds).
std::string BytesOf(const val& array) {
    std::string bytes(array["length"].as<std::size_t>(), '\0');
    val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<unsigned char*>(bytes.data())))
        .call<void>("set", array);
    return bytes;
}

std::string MessageOf(const std::exception& error) {
    const save::MessageParts parts = save::ErrorBoxParts(error);
    return parts.before + parts.path + parts.after;
}

int StatusOf(const std::exception& error) {
    if (dynamic_cast<const save::Error*>(&error) != nullptr) return 1;
    return 71;
}

}  // namespace

class Table {
public:
    // The country names of a game's config/text.csv, for the reads that follow. Gives the
    // message of a table that cannot be read ("" when it was read); the names then stay empty.
    std::string SetNames(const val& bytes) {
        try {
            save::CountryNames names(fold_);
            save::ParseCountryNames(BytesOf(bytes), names);
            names_ = std::move(names);
            return {};
        } catch (const std::exception& e) {
            names_ = save::CountryNames(fold_);
            return MessageOf(e);
        }
    }

    // Reads a save's bytes. With `sameSave` it is the open save read again (the viewer's
    // refresh): the figures that moved since the previous read are known, and the table becomes
    // a point of the history; otherwise a new save, whose history starts afresh. `name` and
    // `fileTime` (seconds since 1970) are the history's save name and file time. On a failure
    // the previous table stays.
    val Load(const val& bytes, const std::string& name, double fileTime, bool sameSave) {
        try {
            save::SaveText text;
            save::LoadBuffers buffers;
            save::TextEnd end;
            if (!save::LoadSaveBytes(BytesOf(bytes), text, buffers, &end)) {
                return Outcome(2, std::string(save::kInvalidFileMessage), {});
            }
            save::NullProgress progress;
            const save::ScanContext context{names_, marked_, progress};
            save::CountryList listed;
            const save::ScanResult scan = save::ScanAllCountries(text, listed, context);
            if (sameSave && loaded_) {
                changes_.Compare(std::move(listed_), listed);
            } else {
                changes_.Clear();
                history_ = table::History();
            }
            table::HistorySave point = table::SaveOfTable(
                name, listed, scan, static_cast<std::int64_t>(fileTime), text.Whole());
            if (history_.SameSave(point) == nullptr) history_.Add(std::move(point));
            listed_ = listed;
            countries_ = std::move(listed);
            loaded_ = true;
            save_ = {name, scan.date};
            Sort();
            std::string warning = scan.skippedCountries > 0
                                      ? save::SkippedCountriesWarning(scan.skippedCountries)
                                      : std::string();
            for (const std::string& more : save::TextEndWarnings(end)) {
                if (!warning.empty()) warning += '\n';
                warning += name + ": " + more;
            }
            return Outcome(0, {}, warning);
        } catch (const std::bad_alloc&) {
            return Outcome(71, "Out of memory.", {});
        } catch (const std::exception& e) {
            return Outcome(StatusOf(e), MessageOf(e), {});
        }
    }

    int RowCount() const { return static_cast<int>(countries_.Count()); }
    static std::string Header(int column) { return std::string(table::HeaderText(column)); }

    // The text of a cell as the grid shows it (column 0, the mark, is empty).
    std::string Cell(int row, int column) const {
        return save::Cp1252ToUtf8(table::CellText(Row(row), column, decimal_));
    }
    bool Marked(int row) const { return Row(row).Marked; }
    bool Major(int row) const { return Row(row).Major; }

    // The decimal symbol of the figures (the user's regional one, as the page finds it).
    void SetDecimal(const std::string& symbol) { decimal_ = symbol.empty() ? '.' : symbol[0]; }

    // A press on the header of `column`: a multi-level sort, the same column again reverses.
    void PressHeader(int column) { Press(column, 0); }
    // A press on the mark cell of `row`: marks or unmarks that country, which moves.
    void PressMark(int row) { Press(0, row + 1); }
    // Marks a country by its tag (UTF-8), as tovix-table --mark does.
    void Mark(const std::string& tag) {
        std::string bytes;
        marked_.Add(save::Utf8ToCp1252(tag, bytes) ? bytes : tag);
        for (save::TCountryRec& rec : countries_.Records()) rec.Marked = marked_.Contains(rec.Tag);
        Sort();
    }

    // The filter's text (UTF-8): tag or name contains it, without regard to case or accents.
    void SetFilter(const std::string& text) {
        std::string bytes;
        if (save::Utf8ToCp1252(text, bytes)) {
            filter_.SetText(bytes);
        } else {
            filter_.SetUnmatchable();
        }
    }
    bool Shows(int row) const { return filter_.Shows(Row(row)); }

    // How the figure of `column` in `row` moved since the previous read: trend "same", "rise"
    // or "fall", whether that is good news, and "was 1826, now 1926 (+100)".
    val Change(int row, int column) const {
        val result = val::object();
        const save::TCountryRec& rec = Row(row);
        const save::TCountryRec* was = changes_.Previous(rec);
        const table::ColumnFacts* facts = table::FactsOf(column);
        table::FigureChange change;
        if (was != nullptr && facts != nullptr && facts->figure) {
            change = table::ChangeOf(*was, rec, column, decimal_);
        }
        const bool rise = change.trend == table::Trend::Rise;
        const bool fall = change.trend == table::Trend::Fall;
        result.set("trend", std::string(rise ? "rise" : fall ? "fall" : "same"));
        result.set("good", (rise || fall) && facts != nullptr && rise == facts->riseIsGood);
        result.set("text", save::Cp1252ToUtf8(table::ChangeText(change)));
        return result;
    }
    bool IsNew(int row) const { return changes_.Appeared(Row(row)); }
    // The countries gone since the previous read, in the table's order: their tags and names.
    val Gone() const {
        val list = val::array();
        for (const save::TCountryRec& rec : changes_.Disappeared()) {
            val gone = val::object();
            gone.set("tag", save::Cp1252ToUtf8(rec.Tag));
            gone.set("name", save::Cp1252ToUtf8(rec.Name));
            list.call<void>("push", gone);
        }
        return list;
    }

    // The table as shown (order, marks, the rows the filter keeps) as a file's bytes: "csv",
    // "tsv", "spreadsheet" (with `separator` and `decimal`) or "json" (as tovix-table --json
    // writes it, the save named as it was loaded).
    val Export(const std::string& format, const std::string& separator,
               const std::string& decimal) const {
        save::CountryList shown;
        for (const save::TCountryRec& rec : countries_.Records()) {
            if (filter_.Shows(rec)) shown.Append(rec);
        }
        if (format == "json") {
            std::string text;
            table::StringSink sink(text);
            table::WriteJson(shown, save_, sink);
            return Bytes(text);
        }
        table::SpreadsheetSymbols symbols;
        if (!separator.empty()) symbols.separator = separator[0];
        if (!decimal.empty()) symbols.decimalSymbol = decimal[0];
        const table::ExportFormat kind = format == "tsv" ? table::ExportFormat::Tsv
                                         : format == "spreadsheet"
                                             ? table::ExportFormat::SpreadsheetCsv
                                             : table::ExportFormat::Csv;
        return Bytes(table::ExportText(shown, kind, symbols));
    }

    int HistoryCount() const { return static_cast<int>(history_.Saves().size()); }
    // "game" when the history's saves stand at their game dates, "file" at their file times.
    std::string HistoryOrder() const {
        return history_.Order() == table::HistoryOrder::GameDate ? "game" : "file";
    }
    // The history as tovix-table --history --utf8 writes it ("csv" or "tsv"); with a figure's
    // `column` (3 to 11) that figure alone, a column per save; -1 for all of them.
    val HistoryExport(const std::string& format, int column) const {
        table::HistoryStyle style;
        style.layout = format == "tsv" ? table::HistoryLayout::Tsv : table::HistoryLayout::Csv;
        style.encoding = table::TextEncoding::Utf8;
        std::string text;
        if (column < 0) {
            table::WriteHistory(history_, style, text);
        } else {
            table::WriteHistoryColumn(history_, column, style, text);
        }
        return Bytes(text);
    }
    // The chart of `column`: the marked countries, or the five highest; each {tag, name, points:
    // [{time, value}]} with time on the history's axis (game days, or file seconds).
    val Chart(int column) const {
        val series = val::array();
        for (const table::HistorySeries& s : table::ChartSeries(history_, column, marked_)) {
            val one = val::object();
            one.set("tag", save::Cp1252ToUtf8(s.tag));
            one.set("name", save::Cp1252ToUtf8(s.name));
            val points = val::array();
            for (const table::HistorySeries::Point& p : s.points) {
                val point = val::object();
                point.set("time", table::ChartTime(history_.Saves()[p.save], history_.Order()));
                point.set("value", p.value);
                points.call<void>("push", point);
            }
            one.set("points", points);
            series.call<void>("push", one);
        }
        return series;
    }

private:
    const save::TCountryRec& Row(int row) const { return countries_.Item(row); }

    void Press(int column, int row) {
        order::PressCell(column, row, countries_, order_, marked_);
        changes_.SortDisappeared(order_);
    }

    void Sort() {
        order::SortCountries(countries_, order_);
        changes_.SortDisappeared(order_);
    }

    const save::CaseFold& fold_ = save::Cp1252CaseFold::Instance();
    save::CountryNames names_{fold_};
    order::MarkedTags marked_{fold_};
    order::SortOrder order_;
    order::CountryFilter filter_{fold_};
    char decimal_ = '.';
    bool loaded_ = false;
    table::JsonSave save_;         // the save loaded, as the JSON export names it
    save::CountryList listed_;     // the table in the save's order, for the next comparison
    save::CountryList countries_;  // the table as shown, in its order
    table::TableChanges changes_;
    table::History history_;
};

}  // namespace tovix::web

EMSCRIPTEN_BINDINGS(tovix) {
    using tovix::web::Table;
    emscripten::class_<Table>("Table")
        .constructor<>()
        .function("setNames", &Table::SetNames)
        .function("load", &Table::Load)
        .function("rowCount", &Table::RowCount)
        .class_function("header", &Table::Header)
        .function("cell", &Table::Cell)
        .function("marked", &Table::Marked)
        .function("major", &Table::Major)
        .function("setDecimal", &Table::SetDecimal)
        .function("pressHeader", &Table::PressHeader)
        .function("pressMark", &Table::PressMark)
        .function("mark", &Table::Mark)
        .function("setFilter", &Table::SetFilter)
        .function("shows", &Table::Shows)
        .function("change", &Table::Change)
        .function("isNew", &Table::IsNew)
        .function("gone", &Table::Gone)
        .function("export", &Table::Export)
        .function("historyCount", &Table::HistoryCount)
        .function("historyOrder", &Table::HistoryOrder)
        .function("historyExport", &Table::HistoryExport)
        .function("chart", &Table::Chart);
}
