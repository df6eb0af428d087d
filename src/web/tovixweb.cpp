// SPDX-License-Identifier: GPL-3.0-or-later
// The core for a page: one Table keeps what the viewer's window keeps (the save's table, its
// order, the marks, the filter, what changed since the previous read, the history) and answers
// with the core's own texts, so that no rule of the table is written again in JavaScript. Bytes
// come in as they are (a Uint8Array); texts go out as UTF-8, which embind copies into JavaScript
// strings that JavaScript owns, so nothing the page keeps points into the module's memory.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "order/countryfilter.h"
#include "order/markedtags.h"
#include "order/presses.h"
#include "order/sortorder.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/gamedate.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/savetext.h"
#include "save/scanner.h"
#include "table/celltext.h"
#include "table/chartaxis.h"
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

// The scanner's progress texts ("Finding Country ...", "Extracting MIN...") passed to a
// JavaScript function, at most one every kInterval milliseconds: a worker posts each to its page,
// and a message per country would cost more than the scan. A text is passed only when it differs
// from the one passed before, so that the search and the country found take turns, as they do
// in the viewer's status bar, however long the search.
class CallbackProgress final : public save::Progress {
public:
    explicit CallbackProgress(const val& callback) : callback_(callback) {}
    void SetStatus(std::string_view text) override {
        const double now = emscripten_get_now();
        if (now - last_ < kInterval || text == told_) return;
        last_ = now;
        told_.assign(text);
        callback_(save::Cp1252ToUtf8(told_));
    }
    void ProcessEvents() override {}

private:
    static constexpr double kInterval = 100;
    val callback_;
    double last_ = -kInterval;
    std::string told_;
};

// What the viewer's status bar says when a read has ended well.
constexpr std::string_view kFinished = "Finished!";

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
            save::NullProgress quiet;
            std::optional<CallbackProgress> told;
            if (!progress_.isUndefined() && !progress_.isNull()) told.emplace(progress_);
            save::Progress& progress = told ? static_cast<save::Progress&>(*told) : quiet;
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
            if (told) progress_(std::string(kFinished));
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
        shownValid_ = false;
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

    // The Tag header's tooltip: "Gone since the previous table: " and the gone countries, the
    // first twenty of them by tag and name; "" when none is gone.
    std::string GoneTip() const {
        const auto& gone = changes_.Disappeared();
        if (gone.empty()) return {};
        constexpr std::size_t kListed = 20;
        std::string tip = "Gone since the previous table: ";
        for (std::size_t i = 0; i < gone.size() && i < kListed; ++i) {
            if (i > 0) tip += ", ";
            const save::TCountryRec& rec = gone[i];
            tip += rec.Name.Empty() ? rec.Tag : rec.Tag + " (" + std::string(rec.Name.View()) + ")";
        }
        if (gone.size() > kListed)
            tip += ", and " + std::to_string(gone.size() - kListed) + " more";
        return save::Cp1252ToUtf8(tip);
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
        if (!decimal.empty()) symbols.decimalSymbol = decimal[0];
        // Without a list separator of the system's: ";" where the decimal symbol is ",".
        symbols.separator = !separator.empty()             ? separator[0]
                            : symbols.decimalSymbol == ',' ? ';'
                                                           : ',';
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
    // The chart of `column`: the marked countries, or the five highest, in the order in which
    // they first got a line; each {tag, name, colour: "#rrggbb", dash, points: [{time, value}]}
    // with time on the history's axis (game days, or file seconds). A country keeps its colour
    // for the life of the Table.
    val Chart(int column) {
        val series = val::array();
        for (const table::StyledSeries& styled :
             styles_.Lines(table::ChartSeries(history_, column, marked_))) {
            const table::HistorySeries& s = styled.series;
            val one = val::object();
            one.set("tag", save::Cp1252ToUtf8(s.tag));
            one.set("name", save::Cp1252ToUtf8(s.name));
            one.set("colour", ColourText(table::kChartColours[styled.style.colour]));
            one.set("dash", static_cast<int>(styled.style.dash));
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
    // The ticks of a chart's axes, each {value, label, shortLabel}, as the viewer draws them.
    static val ValueTicks(double lo, double hi, int maxTicks, bool whole) {
        return Axis(table::ValueTicks(lo, hi, maxTicks, whole));
    }
    static val GameDateTicks(double loDay, double hiDay, int maxTicks) {
        return Axis(table::GameDateTicks(loDay, hiDay, maxTicks));
    }
    // A game day (days since 0001-01-01) as the game writes it: "2 August 1647".
    static std::string GameDayText(double day, bool isShort) {
        return table::GameDayText(table::DateOfDay(static_cast<long long>(day)), isShort);
    }

    // A function that receives the scanner's progress texts during the loads that follow, and
    // "Finished!" after one that succeeded; undefined for none.
    void SetProgress(const val& callback) { progress_ = callback; }

    // The save loaded: its name as given and its game date ("1647-03-02", "" for none).
    std::string SaveName() const { return save_.path; }
    std::string SaveDate() const { return save_.date ? save::GameDateText(*save_.date) : ""; }

    // The column whose header shows the chevron and whether it points up (ascending).
    val SortMark() const {
        const int key = order_.Keys()[1];
        val mark = val::object();
        mark.set("column", save::ColumnOfKey(key));
        mark.set("ascending", key > 0);
        return mark;
    }

    // How many rows the filter keeps.
    int ShownCount() const { return static_cast<int>(Shown().size()); }

    // A screen of the rows the filter keeps, from the `first` of them on, `count` at most, in one
    // call: each {row (for pressMark), cells (12 texts), marked, major, isNew, changes (columns 3
    // to 11: {trend, good, text}; null for a figure that did not move)}.
    val Rows(int first, int count) const {
        const std::vector<int>& shown = Shown();
        val rows = val::array();
        const int end = std::min<int>(static_cast<int>(shown.size()), first + std::max(count, 0));
        for (int i = std::max(first, 0); i < end; ++i) {
            const int r = shown[static_cast<std::size_t>(i)];
            const save::TCountryRec& rec = Row(r);
            val row = val::object();
            row.set("row", r);
            val cells = val::array();
            for (int c = 0; c < save::kColumnCount; ++c) cells.set(c, Cell(r, c));
            row.set("cells", cells);
            row.set("marked", rec.Marked);
            row.set("major", rec.Major);
            row.set("isNew", changes_.Appeared(rec));
            val moved = val::array();
            const save::TCountryRec* was = changes_.Previous(rec);
            for (int c = 0; c < save::kColumnCount; ++c) {
                if (was == nullptr || !table::IsFigureColumn(c)) {
                    moved.set(c, val::null());
                    continue;
                }
                const val change = Change(r, c);
                moved.set(c, change["trend"].as<std::string>() == "same" ? val::null() : change);
            }
            row.set("changes", moved);
            rows.call<void>("push", row);
        }
        return rows;
    }

    // Where the row of the country `tag` (UTF-8) stands among the rows the filter keeps; -1 when
    // it is not among them. The page's current row follows its country so.
    int ShownIndexOf(const std::string& tag) const {
        std::string bytes;
        if (!save::Utf8ToCp1252(tag, bytes)) return -1;
        const std::vector<int>& shown = Shown();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (Row(shown[i]).Tag == bytes) return static_cast<int>(i);
        }
        return -1;
    }

    // The grid's alignment of `column`: "left" or "center".
    static std::string Align(int column) {
        const table::ColumnFacts* facts = table::FactsOf(column);
        return facts != nullptr && facts->align == table::Align::Center ? "center" : "left";
    }

    // What a file is, by its content: "names" for a game's name table (no save, and the name
    // table's reading rules find its entries from "MIN;" to the "REB" line), else "save" (a
    // file that is neither gets the save's message when it is loaded).
    static std::string KindOf(const val& bytes) {
        // A save's header line is at its start: a large save is not copied whole to be told.
        const std::string head = Head(bytes);
        if (save::HasSaveHeader(std::string_view(head).substr(0, head.find('\0')))) return "save";
        std::string text = BytesOf(bytes);
        if (text.find("MIN;") == std::string::npos) return "save";
        try {
            save::SaveText saveText;
            save::LoadBuffers buffers;
            if (save::LoadSaveBytes(text, saveText, buffers)) return "save";
            save::CountryNames names(save::Cp1252CaseFold::Instance());
            save::ParseCountryNames(std::move(text), names);
            return "names";
        } catch (const std::exception&) {
            return "save";
        }
    }

    // The game date in a save's header ("1647-03-02"), "" when it tells none: the order of
    // several saves dropped at once.
    static std::string DateOf(const val& bytes) {
        const std::optional<save::GameDate> date = save::HeaderDate(Head(bytes));
        return date ? save::GameDateText(*date) : "";
    }

private:
    // The start of a file's bytes that KindOf and DateOf look at: as much as HeaderDate looks
    // through.
    static std::string Head(const val& bytes) {
        const std::size_t look =
            std::min<std::size_t>(bytes["length"].as<std::size_t>(), save::kHeaderDateLookLimit);
        return BytesOf(bytes.call<val>("subarray", 0, look));
    }

    const save::TCountryRec& Row(int row) const { return countries_.Item(row); }

    static std::string ColourText(std::uint32_t rgb) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text = "#";
        for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(rgb >> shift) & 0xF];
        return text;
    }

    static val Axis(const table::ChartAxis& axis) {
        val ticks = val::array();
        for (const table::ChartTick& tick : axis.ticks) {
            val one = val::object();
            one.set("value", tick.value);
            one.set("label", tick.label);
            one.set("shortLabel", tick.shortLabel);
            ticks.call<void>("push", one);
        }
        val result = val::object();
        result.set("lo", axis.lo);
        result.set("hi", axis.hi);
        result.set("ticks", ticks);
        return result;
    }

    // The rows the filter keeps, in the table's order; worked out again after any change.
    const std::vector<int>& Shown() const {
        if (!shownValid_) {
            shown_.clear();
            for (int r = 0; r < RowCount(); ++r) {
                if (filter_.Shows(Row(r))) shown_.push_back(r);
            }
            shownValid_ = true;
        }
        return shown_;
    }

    void Press(int column, int row) {
        order::PressCell(column, row, countries_, order_, marked_);
        changes_.SortDisappeared(order_);
        shownValid_ = false;
    }

    void Sort() {
        order::SortCountries(countries_, order_);
        changes_.SortDisappeared(order_);
        shownValid_ = false;
    }

    const save::CaseFold& fold_ = save::Cp1252CaseFold::Instance();
    save::CountryNames names_{fold_};
    order::MarkedTags marked_{fold_};
    order::SortOrder order_;
    order::CountryFilter filter_{fold_};
    char decimal_ = '.';
    bool loaded_ = false;
    val progress_ = val::undefined();
    mutable std::vector<int> shown_;
    mutable bool shownValid_ = false;
    table::JsonSave save_;         // the save loaded, as the JSON export names it
    save::CountryList listed_;     // the table in the save's order, for the next comparison
    save::CountryList countries_;  // the table as shown, in its order
    table::TableChanges changes_;
    table::History history_;
    table::ChartStyles styles_;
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
        .function("chart", &Table::Chart)
        .class_function("valueTicks", &Table::ValueTicks)
        .class_function("gameDateTicks", &Table::GameDateTicks)
        .class_function("gameDayText", &Table::GameDayText)
        .function("setProgress", &Table::SetProgress)
        .function("saveName", &Table::SaveName)
        .function("saveDate", &Table::SaveDate)
        .function("sortMark", &Table::SortMark)
        .function("shownCount", &Table::ShownCount)
        .function("rows", &Table::Rows)
        .function("goneTip", &Table::GoneTip)
        .function("shownIndexOf", &Table::ShownIndexOf)
        .class_function("align", &Table::Align)
        .class_function("kindOf", &Table::KindOf)
        .class_function("dateOf", &Table::DateOf);
}
