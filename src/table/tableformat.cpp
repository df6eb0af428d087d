// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/tableformat.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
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
    return facts == nullptr ? field == kMajorField || field == kStatusField : !IsFigure(field);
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

// CSV: quoted, with inner quotes doubled, when the field holds a comma, a quote, CR or LF.
template <typename Put>
void EscapeCsv(std::string_view field, Put put) {
    const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) put('"');
    for (char c : field) {
        if (quoted && c == '"') put('"');
        put(c);
    }
    if (quoted) put('"');
}

struct TsvFormat {
    static constexpr char kSeparator = '\t';
    static constexpr std::string_view kLineEnd = "\n";
    static std::size_t MaxSize(std::string_view field) { return 2 * field.size(); }
    template <typename Put>
    static void Escape(std::string_view field, Put put) {
        EscapeTsv(field, put);
    }
};

struct CsvFormat {
    static constexpr char kSeparator = ',';
    static constexpr std::string_view kLineEnd = "\r\n";
    static std::size_t MaxSize(std::string_view field) { return 2 * field.size() + 2; }
    template <typename Put>
    static void Escape(std::string_view field, Put put) {
        EscapeCsv(field, put);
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
                field = rec.*std::get<std::string save::TCountryRec::*>(
                                 save::kColumnFields[static_cast<std::size_t>(col)]);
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
void AppendLine(const std::array<std::string, N>& fields, std::string& out) {
    std::size_t room = N - 1 + Format::kLineEnd.size();
    for (const std::string& field : fields) room += Format::MaxSize(field);
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    const auto put = [&p](char c) { *p++ = c; };
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) put(Format::kSeparator);
        Format::Escape(fields[i], put);
    }
    for (char c : Format::kLineEnd) put(c);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace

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
    EscapeCsv(field, [&text](char c) { text += c; });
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

namespace {

// Lays out `rows` (the header first, every field readable) padded to the widest text of each
// column and writes them, a rule under the header.
template <std::size_t N>
void WriteAlignedRows(std::vector<std::array<std::string, N>>& rows, TextEncoding encoding,
                      std::string& out) {
    // Characters, not bytes: in UTF-8 the bytes that continue a character do not count.
    const auto width = [encoding](std::string_view text) {
        if (encoding == TextEncoding::SaveBytes) return text.size();
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // The mark column's header would only widen a column of stars.
    rows.front()[kMarkedField].clear();

    std::array<std::size_t, N> widths{};
    widths[kMarkedField] = 1;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < N; ++i) widths[i] = std::max(widths[i], width(row[i]));
    }

    auto writeLine = [&](const std::array<std::string, N>& fields) {
        std::string line;
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) line += "  ";
            const std::size_t pad = widths[i] - width(fields[i]);
            const bool left = IsLeftAligned(static_cast<int>(i));
            if (!left) line.append(pad, ' ');
            line += fields[i];
            if (left) line.append(pad, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };

    writeLine(rows.front());
    std::array<std::string, N> rule;
    for (std::size_t i = 1; i < N; ++i) rule[i].assign(widths[i], '-');
    writeLine(rule);
    for (std::size_t r = 1; r < rows.size(); ++r) writeLine(rows[r]);
}

template <std::size_t N>
std::array<std::string, N> Readable(std::array<std::string, N> fields, TextEncoding encoding) {
    for (std::string& field : fields) field = ReadableField(field, encoding);
    return fields;
}

}  // namespace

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

std::size_t LineCount(const save::CountryList& countries) {
    return countries.Count() + 1;
}
std::size_t LineCount(const save::CountryList& countries, const TableChanges& changes) {
    return countries.Count() + changes.Disappeared().size() + 1;
}

// A large table would grow `out` by doubling, copying it into fresh memory each time. After this
// many lines, room is made at once for the rest at the length per line so far and a quarter
// more; should that fall short, `out` grows as usual from there.
constexpr std::size_t kLinesBeforeEstimate = 257;

// The table of `source` (a list, or a list and its changes) as TSV or CSV.
template <typename Format, typename... Source>
void WriteSeparated(std::string& out, char decimalSymbol, const Source&... source) {
    const std::size_t total = LineCount(source...);
    const std::size_t start = out.size();
    std::size_t lines = 0;
    EachLine(source..., decimalSymbol, [&](const auto& fields) {
        if (lines == kLinesBeforeEstimate) {
            const std::size_t perLine = (out.size() - start) / lines + 1;
            out.reserve(out.size() + (total - lines) * perLine / 4 * 5);
        }
        AppendLine<Format>(fields, out);
        ++lines;
    });
}

// The table of `source` aligned, every field readable (the header's are as they are).
template <typename Row, typename... Source>
void WriteAlignedTable(std::string& out, char decimalSymbol, TextEncoding encoding,
                       const Source&... source) {
    std::vector<Row> rows;
    rows.reserve(LineCount(source...));
    EachLine(source..., decimalSymbol,
             [&](const Row& fields) { rows.push_back(Readable(fields, encoding)); });
    WriteAlignedRows(rows, encoding, out);
}

}  // namespace

void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated<TsvFormat>(out, decimalSymbol, countries);
}

void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated<CsvFormat>(out, decimalSymbol, countries);
}

void WriteAligned(const save::CountryList& countries, char decimalSymbol, TextEncoding encoding,
                  std::string& out) {
    WriteAlignedTable<Fields>(out, decimalSymbol, encoding, countries);
}

void WriteTsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out) {
    WriteSeparated<TsvFormat>(out, decimalSymbol, countries, changes);
}

void WriteCsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out) {
    WriteSeparated<CsvFormat>(out, decimalSymbol, countries, changes);
}

void WriteAligned(const save::CountryList& countries, const TableChanges& changes,
                  char decimalSymbol, TextEncoding encoding, std::string& out) {
    WriteAlignedTable<SinceFields>(out, decimalSymbol, encoding, countries, changes);
}

}  // namespace tovix::table
