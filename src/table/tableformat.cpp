// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/tableformat.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "table/columns.h"
#include "save/cp1252.h"
#include "table/celltext.h"

namespace tovix::table {

namespace {

constexpr int kMarkedField = 0;
constexpr int kMajorField = kFieldCount - 1;
constexpr int kStatusField = kFieldCount;

// Mark, Tag, Country, Major and Status are words, at the left; the other columns are figures and
// their changes, at the right.
bool IsLeftAligned(int field) {
    const ColumnFacts* facts = FactsOf(field);
    return facts == nullptr ? field == kMajorField || field == kStatusField
                            : !IsFigureColumn(field);
}

// The escaping of the two separated formats, one character at a time through put(c).
// TSV: backslash, TAB, LF and CR become \\, \t, \n and \r.
template <typename Put>
void EscapeTsv(std::string_view field, Put put) {
    for (char c : field) {
        char escaped;
        switch (c) {
            case '\\':
                escaped = '\\';
                break;
            case '\t':
                escaped = 't';
                break;
            case '\n':
                escaped = 'n';
                break;
            case '\r':
                escaped = 'r';
                break;
            default:
                put(c);
                continue;
        }
        put('\\');
        put(escaped);
    }
}

// CSV: quoted, with inner quotes doubled, when the field holds the separator, a quote, CR or LF.
// With `guard`, a field that starts with a character by which a spreadsheet program recognises a
// formula gets an apostrophe before it, which keeps it text.
template <typename Put>
void EscapeCsv(std::string_view field, char separator, bool guard, Put put) {
    const char special[] = {separator, '"', '\r', '\n'};
    const bool quoted =
        field.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
    if (quoted) put('"');
    if (guard && !field.empty() &&
        std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos) {
        put('\'');
    }
    for (char c : field) {
        if (quoted && c == '"') put('"');
        put(c);
    }
    if (quoted) put('"');
}

// Whether field `index` of a line holds a text of the save (a tag or a name), not one of the
// program's own.
bool IsSaveText(std::size_t index) {
    return index < kColumns.size() && kColumns[index].format == CellFormat::Text;
}

struct TsvFormat {
    static constexpr std::string_view kLineEnd = "\n";
    static char Separator() { return '\t'; }
    static std::size_t MaxSize(std::string_view field) { return 2 * field.size(); }
    template <typename Put>
    static void Escape(std::size_t /*index*/, std::string_view field, Put put) {
        EscapeTsv(field, put);
    }
};

struct CsvFormat {
    static constexpr std::string_view kLineEnd = "\r\n";
    char separator = ',';
    bool guardFormulas = false;  // for spreadsheet programs: the save's texts never formulas
    char Separator() const { return separator; }
    static std::size_t MaxSize(std::string_view field) { return 2 * field.size() + 3; }
    template <typename Put>
    void Escape(std::size_t index, std::string_view field, Put put) const {
        EscapeCsv(field, separator, guardFormulas && IsSaveText(index), put);
    }
};

// Puts the fields of a record's line into `fields`, whose strings keep their memory from one
// record to the next. Tag and name are their own cell texts.
void FillRowFields(const save::TCountryRec& rec, char decimalSymbol, Fields& fields) {
    for (int col = 0; col < kColumnCount; ++col) {
        std::string& field = fields[static_cast<std::size_t>(col)];
        switch (kColumns[static_cast<std::size_t>(col)].format) {
            case CellFormat::Mark:
                field.assign(rec.Marked ? 1 : 0, '*');
                break;
            case CellFormat::Text:
                std::visit(
                    [&](auto member) {
                        using Member = decltype(member);
                        if constexpr (std::is_same_v<Member, std::string save::TCountryRec::*> ||
                                      std::is_same_v<Member,
                                                     save::SharedName save::TCountryRec::*>) {
                            field.assign(std::string_view(rec.*member));
                        }
                    },
                    save::kColumns[static_cast<std::size_t>(col)].field);
                break;
            default:
                field = CellText(rec, col, decimalSymbol);
                break;
        }
    }
    fields[kMajorField] = rec.Major ? "yes" : "no";
}

// Appends one line: room for the longest it can get is made first, the line is written into it
// character by character, and what is left over is cut off again.
template <typename Format, std::size_t N>
void AppendLine(const Format& format, const std::array<std::string, N>& fields, std::string& out) {
    std::size_t room = N - 1 + Format::kLineEnd.size();
    for (const std::string& field : fields) room += Format::MaxSize(field);
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    const auto put = [&p](char c) { *p++ = c; };
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) put(format.Separator());
        format.Escape(i, fields[i], put);
    }
    for (char c : Format::kLineEnd) put(c);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace

void PieceWriter::Flush() {
    if (pending_.empty()) return;
    sink_.Write(pending_);
    pending_.clear();
}

const Fields& HeaderFields() {
    static const Fields header = [] {
        Fields fields;
        fields[kMarkedField] = "Marked";
        for (int col = 1; col < kColumnCount; ++col) {
            fields[col] = std::string(HeaderText(col));
        }
        fields[kMajorField] = "Major";
        return fields;
    }();
    return header;
}

Fields RowFields(const save::TCountryRec& rec, char decimalSymbol) {
    Fields fields;
    FillRowFields(rec, decimalSymbol, fields);
    return fields;
}

std::string TsvField(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    EscapeTsv(field, [&text](char c) { text += c; });
    return text;
}

std::string CsvField(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    EscapeCsv(field, ',', false, [&text](char c) { text += c; });
    return text;
}

std::string ReadableField(std::string_view field, TextEncoding encoding) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(field.size());
    EscapeTsv(field, [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t character = save::Cp1252ToUnicode(byte);
        const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
        if (control && (encoding == TextEncoding::Utf8 || byte < 0x80)) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        } else {
            escaped += c;
        }
    });
    return encoding == TextEncoding::Utf8 ? save::Cp1252ToUtf8(escaped) : escaped;
}

const SinceFields& SinceHeaderFields() {
    static const SinceFields header = [] {
        SinceFields fields;
        std::copy(HeaderFields().begin(), HeaderFields().end(), fields.begin());
        fields[kStatusField] = "Status";
        int field = kStatusField + 1;
        for (int col = 0; col < kColumnCount; ++col) {
            if (IsFigureColumn(col)) {
                fields[field++] = std::string(HeaderText(col)) + " change";
            }
        }
        return fields;
    }();
    return header;
}

SinceFields SinceRowFields(const save::TCountryRec& rec, const TableChanges& changes,
                           char decimalSymbol) {
    SinceFields fields;
    Fields plain;
    FillRowFields(rec, decimalSymbol, plain);
    std::move(plain.begin(), plain.end(), fields.begin());
    const save::TCountryRec* was = changes.Previous(rec);
    if (changes.Appeared(rec)) fields[kStatusField] = "new";
    if (!was) return fields;
    int field = kStatusField + 1;
    for (int col = 0; col < kColumnCount; ++col) {
        if (IsFigureColumn(col)) {
            fields[field++] = ChangeOf(*was, rec, col, decimalSymbol).delta;
        }
    }
    return fields;
}

SinceFields GoneRowFields(const save::TCountryRec& rec) {
    SinceFields fields;
    fields[save::ColumnIndex(save::Column::Tag)] = rec.Tag;
    fields[save::ColumnIndex(save::Column::Country)] = rec.Name;
    fields[kStatusField] = "gone";
    return fields;
}

namespace {

// The lines of a table, the header first, each handed to `line` as an array of its fields: the
// plain table's, whose fields keep their memory from one line to the next, ...
template <typename Line>
void EachLine(const save::CountryList& countries, char decimalSymbol, Line&& line) {
    line(HeaderFields());
    Fields fields;
    for (const save::TCountryRec& rec : countries.Records()) {
        FillRowFields(rec, decimalSymbol, fields);
        line(fields);
    }
}

// ... or the one compared with an earlier table, whose gone countries follow its rows.
template <typename Line>
void EachLine(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              Line&& line) {
    line(SinceHeaderFields());
    for (const save::TCountryRec& rec : countries.Records()) {
        line(SinceRowFields(rec, changes, decimalSymbol));
    }
    for (const save::TCountryRec& rec : changes.Disappeared()) line(GoneRowFields(rec));
}

// The table of `source` (a list, or a list and its changes) as TSV or CSV.
template <typename Format, typename... Source>
void WriteSeparated(const Format& format, TableSink& sink, char decimalSymbol,
                    const Source&... source) {
    PieceWriter writer(sink);
    EachLine(source..., decimalSymbol, [&](const auto& fields) {
        AppendLine(format, fields, writer.Line());
        writer.EndLine();
    });
    writer.Flush();
}

// The table of `source` aligned, every field readable: the rows padded to the widest text of each
// column, a rule under the header. The widths are taken in a first pass over the rows and the
// lines written in a second, so that only one row is held at a time.
template <std::size_t N, typename... Source>
void WriteAlignedTable(TableSink& sink, char decimalSymbol, TextEncoding encoding,
                       const Source&... source) {
    // Characters, not bytes: in UTF-8 the bytes that continue a character do not count.
    const auto width = [encoding](std::string_view text) {
        if (encoding == TextEncoding::SaveBytes) return text.size();
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::array<std::string, N> readable;
    bool header = true;
    const auto makeReadable = [&](const std::array<std::string, N>& fields) {
        for (std::size_t i = 0; i < N; ++i) readable[i] = ReadableField(fields[i], encoding);
        // The mark column's header would only widen a column of stars.
        if (header) readable[kMarkedField].clear();
        header = false;
    };

    std::array<std::size_t, N> widths{};
    widths[kMarkedField] = 1;
    EachLine(source..., decimalSymbol, [&](const std::array<std::string, N>& fields) {
        makeReadable(fields);
        for (std::size_t i = 0; i < N; ++i) widths[i] = std::max(widths[i], width(readable[i]));
    });

    PieceWriter writer(sink);
    const auto writeLine = [&](const std::array<std::string, N>& line) {
        std::string& out = writer.Line();
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) out += "  ";
            const std::size_t pad = widths[i] - width(line[i]);
            const bool left = IsLeftAligned(static_cast<int>(i));
            if (!left) out.append(pad, ' ');
            out += line[i];
            if (left) out.append(pad, ' ');
        }
        std::size_t end = out.size();
        while (end > start && out[end - 1] == ' ') --end;
        out.resize(end);
        out += '\n';
        writer.EndLine();
    };
    header = true;
    EachLine(source..., decimalSymbol, [&](const std::array<std::string, N>& fields) {
        const bool first = header;
        makeReadable(fields);
        writeLine(readable);
        if (first) {
            std::array<std::string, N> rule;
            for (std::size_t i = 1; i < N; ++i) rule[i].assign(widths[i], '-');
            writeLine(rule);
        }
    });
    writer.Flush();
}

}  // namespace

void WriteTsv(const save::CountryList& countries, char decimalSymbol, TableSink& out) {
    WriteSeparated(TsvFormat{}, out, decimalSymbol, countries);
}

void WriteCsv(const save::CountryList& countries, char decimalSymbol, TableSink& out) {
    WriteSeparated(CsvFormat{}, out, decimalSymbol, countries);
}

void WriteSpreadsheetCsv(const save::CountryList& countries, const SpreadsheetSymbols& symbols,
                         TableSink& out) {
    WriteSeparated(CsvFormat{symbols.separator, true}, out, symbols.decimalSymbol, countries);
}

void WriteAligned(const save::CountryList& countries, char decimalSymbol, TextEncoding encoding,
                  TableSink& out) {
    WriteAlignedTable<kFieldCount>(out, decimalSymbol, encoding, countries);
}

void WriteTsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              TableSink& out) {
    WriteSeparated(TsvFormat{}, out, decimalSymbol, countries, changes);
}

void WriteCsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              TableSink& out) {
    WriteSeparated(CsvFormat{}, out, decimalSymbol, countries, changes);
}

void WriteAligned(const save::CountryList& countries, const TableChanges& changes,
                  char decimalSymbol, TextEncoding encoding, TableSink& out) {
    WriteAlignedTable<kSinceFieldCount>(out, decimalSymbol, encoding, countries, changes);
}

void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    StringSink sink(out);
    WriteTsv(countries, decimalSymbol, sink);
}

void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    StringSink sink(out);
    WriteCsv(countries, decimalSymbol, sink);
}

void WriteSpreadsheetCsv(const save::CountryList& countries, const SpreadsheetSymbols& symbols,
                         std::string& out) {
    StringSink sink(out);
    WriteSpreadsheetCsv(countries, symbols, sink);
}

void WriteAligned(const save::CountryList& countries, char decimalSymbol, TextEncoding encoding,
                  std::string& out) {
    StringSink sink(out);
    WriteAligned(countries, decimalSymbol, encoding, sink);
}

void WriteTsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out) {
    StringSink sink(out);
    WriteTsv(countries, changes, decimalSymbol, sink);
}

void WriteCsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out) {
    StringSink sink(out);
    WriteCsv(countries, changes, decimalSymbol, sink);
}

void WriteAligned(const save::CountryList& countries, const TableChanges& changes,
                  char decimalSymbol, TextEncoding encoding, std::string& out) {
    StringSink sink(out);
    WriteAligned(countries, changes, decimalSymbol, encoding, sink);
}

std::string ExportText(const save::CountryList& rows, ExportFormat format,
                       const SpreadsheetSymbols& symbols) {
    std::string table;
    std::string text;
    switch (format) {
        case ExportFormat::Csv:
            WriteCsv(rows, '.', table);
            break;
        case ExportFormat::Tsv:
            WriteTsv(rows, '.', table);
            break;
        case ExportFormat::SpreadsheetCsv:
            WriteSpreadsheetCsv(rows, symbols, table);
            text = "\xEF\xBB\xBF";
            break;
    }
    text += save::Cp1252ToUtf8(table);
    return text;
}

}  // namespace tovix::table
