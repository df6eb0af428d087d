// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/historyformat.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "save/cp1252.h"
#include "save/fileage.h"
#include "table/celltext.h"

namespace tovix::table {

namespace {

using Row = std::vector<std::string>;

// What the fields of a history are made of: the save's text (tags, names, figures in the save's
// code page) and file names (as the system gave them).
class FieldText {
public:
    explicit FieldText(const HistoryStyle& style) : style_(style) {}

    std::string Save(std::string_view text) const {
        if (style_.layout == HistoryLayout::Aligned) return ReadableField(text, style_.encoding);
        if (style_.encoding == TextEncoding::Utf8) return save::Cp1252ToUtf8(text);
        return std::string(text);
    }

    std::string Path(std::string_view path) const {
        const bool utf8 = style_.encoding == TextEncoding::Utf8 && save::IsUtf8(path);
        if (style_.layout != HistoryLayout::Aligned) {
            return utf8 || style_.encoding == TextEncoding::SaveBytes ? std::string(path)
                                                                      : save::Cp1252ToUtf8(path);
        }
        if (!utf8) return ReadableField(path, style_.encoding);
        // Readable as ReadableField makes a text, but already UTF-8: every control character,
        // U+0080 to U+009F included, as the bytes that encode it.
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string readable;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const auto byte = static_cast<unsigned char>(path[i]);
            const bool c1 = byte == 0xC2 && i + 1 < path.size() &&
                            static_cast<unsigned char>(path[i + 1]) < 0xA0;
            if (byte >= 0x20 && byte != 0x7F && byte != '\\' && !c1) {
                readable += path[i];
                continue;
            }
            if (!c1) {
                const std::string escaped = TsvField(path.substr(i, 1));
                if (escaped.size() == 2) {
                    readable += escaped;
                    continue;
                }
            }
            for (std::size_t k = 0; k < (c1 ? 2u : 1u); ++k) {
                const auto b = static_cast<unsigned char>(path[i + k]);
                readable += "\\x";
                readable += kHex[b >> 4];
                readable += kHex[b & 0xF];
            }
            i += c1 ? 1 : 0;
        }
        return readable;
    }

private:
    const HistoryStyle& style_;
};

// Writes the rows that `eachRow(line)` hands to `line` one after the other (the header first) in
// the style's layout, to `sink` as they come. The first `leftColumns` columns are words, at the
// left of the aligned table; the others are figures, at the right. The aligned table takes the
// rows twice, first for the widths of its columns, so that no row need be kept.
template <typename EachRow>
void WriteRows(EachRow&& eachRow, std::size_t leftColumns, const HistoryStyle& style,
               TableSink& sink) {
    PieceWriter writer(sink);
    if (style.layout != HistoryLayout::Aligned) {
        const bool tsv = style.layout == HistoryLayout::Tsv;
        eachRow([&](const Row& row) {
            std::string& out = writer.Line();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i > 0) out += tsv ? '\t' : ',';
                out += tsv ? TsvField(row[i]) : CsvField(row[i]);
            }
            out += tsv ? "\n" : "\r\n";
            writer.EndLine();
        });
        writer.Flush();
        return;
    }
    // Characters, not bytes: in UTF-8 the bytes that continue a character do not count.
    const auto width = [&style](std::string_view text) {
        if (style.encoding == TextEncoding::SaveBytes) return text.size();
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::vector<std::size_t> widths;
    eachRow([&](const Row& row) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
    });
    const auto writeLine = [&](const Row& fields) {
        std::string& out = writer.Line();
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += "  ";
            const std::size_t pad = widths[i] - width(fields[i]);
            if (i >= leftColumns) out.append(pad, ' ');
            out += fields[i];
            if (i < leftColumns) out.append(pad, ' ');
        }
        std::size_t end = out.size();
        while (end > start && out[end - 1] == ' ') --end;
        out.resize(end);
        out += '\n';
        writer.EndLine();
    };
    bool header = true;
    eachRow([&](const Row& row) {
        writeLine(row);
        if (!header) return;
        header = false;
        Row rule(widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) rule[i].assign(widths[i], '-');
        writeLine(rule);
    });
    writer.Flush();
}

constexpr std::size_t kTagField = 0;  // of a country's fields
constexpr std::size_t kNameField = 1;

}  // namespace

std::string HistoryDateText(const HistorySave& save) {
    return save.gameDate ? save::GameDateText(*save.gameDate) : save::LocalTimeText(save.fileTime);
}

std::string_view HistoryDateSource(const HistorySave& save) {
    return save.gameDate ? "game" : "file";
}

void WriteHistory(const History& history, const HistoryStyle& style, TableSink& out) {
    const FieldText text(style);
    Row header = {"Save", "Date", "Date from",
                  std::string(HeaderText(save::ColumnIndex(save::Column::Tag))),
                  std::string(HeaderText(save::ColumnIndex(save::Column::Country)))};
    const std::size_t leftColumns = header.size();
    for (int col : kFigureColumns) header.emplace_back(HeaderText(col));
    // Each line is made as it is written, in a row whose texts keep their memory from one line to
    // the next: the history of many saves costs its figures and a line, not its whole text.
    const auto eachRow = [&](const auto& line) {
        line(header);
        Row row(header.size());
        for (const HistorySave& save : history.Saves()) {
            row[0] = text.Path(save.shown);
            row[1] = HistoryDateText(save);
            row[2] = HistoryDateSource(save);
            for (const HistoryCountry& country : save.countries) {
                row[leftColumns - 2] = text.Save(country.tag);
                row[leftColumns - 1] = text.Save(country.name);
                const save::TCountryRec rec = country.Record();
                for (std::size_t i = 0; i < kFigureColumns.size(); ++i) {
                    row[leftColumns + i] =
                        text.Save(CellText(rec, kFigureColumns[i], style.decimalSymbol));
                }
                line(row);
            }
        }
    };
    WriteRows(eachRow, leftColumns, style, out);
}

void WriteHistory(const History& history, const HistoryStyle& style, std::string& out) {
    StringSink sink(out);
    WriteHistory(history, style, sink);
}

void WriteHistoryColumn(const History& history, int column, const HistoryStyle& style,
                        TableSink& out) {
    const FieldText text(style);
    const std::vector<HistorySave>& saves = history.Saves();
    Row header = {std::string(HeaderText(save::ColumnIndex(save::Column::Tag))),
                  std::string(HeaderText(save::ColumnIndex(save::Column::Country)))};
    const std::size_t leftColumns = header.size();
    for (const HistorySave& save : saves) {
        header.push_back(text.Path(save.shown) + " " + HistoryDateText(save) +
                         (save.gameDate ? "" : " (file)"));
    }
    // A country is its tag and the how-many-th of its tag it is in a save.
    std::vector<Row> rows;
    rows.push_back(std::move(header));
    std::map<std::pair<std::string, std::size_t>, std::size_t> rowOf;
    for (std::size_t s = 0; s < saves.size(); ++s) {
        std::map<std::string, std::size_t> seen;
        for (const HistoryCountry& country : saves[s].countries) {
            const auto key = std::make_pair(country.tag, seen[country.tag]++);
            auto [at, added] = rowOf.try_emplace(key, rows.size());
            if (added) {
                Row row(saves.size() + leftColumns);
                row[kTagField] = text.Save(country.tag);
                row[kNameField] = text.Save(country.name);
                rows.push_back(std::move(row));
            }
            rows[at->second][leftColumns + s] =
                text.Save(CellText(country.Record(), column, style.decimalSymbol));
        }
    }
    WriteRows(
        [&rows](const auto& line) {
            for (const Row& row : rows) line(row);
        },
        leftColumns, style, out);
}

void WriteHistoryColumn(const History& history, int column, const HistoryStyle& style,
                        std::string& out) {
    StringSink sink(out);
    WriteHistoryColumn(history, column, style, sink);
}

}  // namespace tovix::table
