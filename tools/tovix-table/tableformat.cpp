#include "tableformat.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "view/celltext.h"

namespace tovix::table {

namespace {

constexpr int kMarkedField = 0;
constexpr int kMajorField = kFieldCount - 1;

// Mark, Tag, Country and Major are words; the other columns are figures.
bool IsLeftAligned(int field) {
    return field == kMarkedField || field == 1 || field == 2 || field == kMajorField;
}

// Appends `field` with backslash, TAB, LF and CR escaped.
void AppendTsvField(std::string_view field, std::string& out) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        std::string_view escape;
        switch (field[i]) {
            case '\\':
                escape = "\\\\";
                break;
            case '\t':
                escape = "\\t";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            default:
                continue;
        }
        out.append(field, done, i - done);
        out += escape;
        done = i + 1;
    }
    out.append(field, done);
}

// Appends `field`, quoted with inner quotes doubled when it holds a comma, a quote, CR or LF.
void AppendCsvField(std::string_view field, std::string& out) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Calls visit(field, text) for each field of a record's line, in order: the texts of RowFields.
// Tag and name are their own cell texts.
template <typename Visit>
void VisitRowFields(const save::TCountryRec& rec, char decimalSymbol, Visit visit) {
    visit(kMarkedField, std::string_view(rec.Marked ? "*" : ""));
    visit(1, std::string_view(rec.Tag));
    visit(2, std::string_view(rec.Name));
    for (int col = 3; col < view::kColumnCount; ++col) {
        visit(col, std::string_view(view::CellText(rec, col, decimalSymbol)));
    }
    visit(kMajorField, std::string_view(rec.Major ? "yes" : "no"));
}

// A large table would grow `out` by doubling, copying it into fresh memory each time. After this
// many rows, room is made at once for the rest at the length per row so far and a quarter more;
// should that fall short, `out` grows as usual from there.
constexpr std::size_t kRowsBeforeEstimate = 256;

void ReserveForRows(std::string& out, std::size_t written, std::size_t rows, std::size_t total) {
    const std::size_t perRow = written / rows + 1;
    out.reserve(out.size() + (total - rows) * perRow / 4 * 5);
}

// The lines are written field by field straight into `out`, without a string per field.
template <typename AppendField>
void WriteSeparated(const save::CountryList& countries, char decimalSymbol, char separator,
                    std::string_view lineEnd, AppendField appendField, std::string& out) {
    const auto writeField = [&](int field, std::string_view text) {
        if (field > 0) out += separator;
        appendField(text, out);
    };
    const Fields& header = HeaderFields();
    for (int i = 0; i < kFieldCount; ++i) writeField(i, header[i]);
    out += lineEnd;
    const std::vector<save::TCountryRec>& records = countries.Records();
    const std::size_t start = out.size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (r == kRowsBeforeEstimate) ReserveForRows(out, out.size() - start, r, records.size());
        VisitRowFields(records[r], decimalSymbol, writeField);
        out += lineEnd;
    }
}

}  // namespace

const Fields& HeaderFields() {
    static const Fields header = [] {
        Fields fields;
        fields[kMarkedField] = "Marked";
        for (int col = 1; col < view::kColumnCount; ++col) {
            fields[col] = std::string(view::HeaderText(col));
        }
        fields[kMajorField] = "Major";
        return fields;
    }();
    return header;
}

Fields RowFields(const save::TCountryRec& rec, char decimalSymbol) {
    Fields fields;
    VisitRowFields(rec, decimalSymbol,
                   [&fields](int field, std::string_view text) { fields[field] = text; });
    return fields;
}

std::string TsvField(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    AppendTsvField(field, text);
    return text;
}

std::string CsvField(std::string_view field) {
    std::string text;
    AppendCsvField(field, text);
    return text;
}

void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated(countries, decimalSymbol, '\t', "\n", AppendTsvField, out);
}

void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated(countries, decimalSymbol, ',', "\r\n", AppendCsvField, out);
}

void WriteAligned(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    std::vector<Fields> rows;
    rows.reserve(countries.Count() + 1);
    rows.push_back(HeaderFields());
    // The mark column's header would only widen a column of stars.
    rows.front()[kMarkedField].clear();
    for (const save::TCountryRec& rec : countries.Records()) {
        Fields fields = RowFields(rec, decimalSymbol);
        // A raw CR or TAB in a tag would break the columns on a terminal.
        for (std::string& field : fields) field = TsvField(field);
        rows.push_back(std::move(fields));
    }

    std::array<std::size_t, kFieldCount> widths{};
    widths[kMarkedField] = 1;
    for (const Fields& row : rows) {
        for (int i = 0; i < kFieldCount; ++i) widths[i] = std::max(widths[i], row[i].size());
    }

    auto writeLine = [&](const Fields& fields) {
        std::string line;
        for (int i = 0; i < kFieldCount; ++i) {
            if (i > 0) line += "  ";
            const std::size_t pad = widths[i] - fields[i].size();
            if (!IsLeftAligned(i)) line.append(pad, ' ');
            line += fields[i];
            if (IsLeftAligned(i)) line.append(pad, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };

    writeLine(rows.front());
    Fields rule;
    for (int i = 1; i < kFieldCount; ++i) rule[i].assign(widths[i], '-');
    writeLine(rule);
    for (std::size_t r = 1; r < rows.size(); ++r) writeLine(rows[r]);
}

}  // namespace tovix::table
