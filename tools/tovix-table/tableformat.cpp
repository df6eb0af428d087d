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

template <typename FieldText>
void WriteSeparated(const save::CountryList& countries, char decimalSymbol, char separator,
                    std::string_view lineEnd, FieldText fieldText, std::string& out) {
    auto writeLine = [&](const Fields& fields) {
        for (int i = 0; i < kFieldCount; ++i) {
            if (i > 0) out += separator;
            out += fieldText(fields[i]);
        }
        out += lineEnd;
    };
    writeLine(HeaderFields());
    for (const save::TCountryRec& rec : countries.Records()) {
        writeLine(RowFields(rec, decimalSymbol));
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
    fields[kMarkedField] = rec.Marked ? "*" : "";
    for (int col = 1; col < view::kColumnCount; ++col) {
        fields[col] = view::CellText(rec, col, decimalSymbol);
    }
    fields[kMajorField] = rec.Major ? "yes" : "no";
    return fields;
}

std::string TsvField(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                text += c;
        }
    }
    return text;
}

std::string CsvField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string text = "\"";
    for (char c : field) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
    return text;
}

void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated(countries, decimalSymbol, '\t', "\n", TsvField, out);
}

void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out) {
    WriteSeparated(countries, decimalSymbol, ',', "\r\n", CsvField, out);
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
