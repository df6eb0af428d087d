// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/jsonformat.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "save/cp1252.h"
#include "table/celltext.h"
#include "table/columns.h"
#include "table/shortest.h"

namespace tovix::table {

// Builds JSON text from country records and streams whole tables of them to a sink. Texts of a
// save and paths are brought to UTF-8 first and then quoted by JsonString, while numbers and dates
// fall back to null where they have no value. The member and object helpers return strings, which
// the two WriteJson functions append to a JsonOut, flushing after each country. JsonOut writes
// nothing when it is destroyed, so a writer must end with Flush(true) or lose the tail.
std::string JsonString(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string json;
    json.reserve(utf8.size() + 2);
    json += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned code = byte;
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // The second byte of such a pair equals the code point: C2 85 is U+0085. Advancing i
            // consumes it, so that it is not written again.
            code = static_cast<unsigned char>(utf8[++i]);
        } else if (byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '\\') {
            // Bytes from 0x80 up pass through one at a time, which keeps longer UTF-8 sequences
            // whole: C2 A9 fails the test above and is copied as it stands.
            json += utf8[i];
            continue;
        }
        switch (code) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                json += "\\u00";
                json += kHex[code >> 4];
                json += kHex[code & 0xF];
        }
    }
    json += '"';
    return json;
}

std::string JsonSaveText(std::string_view bytes) {
    return JsonString(save::Cp1252ToUtf8(bytes));
}

std::string JsonPath(std::string_view path) {
    // A lone byte E9 is not valid UTF-8, for example, and is therefore read as Windows-1252 and
    // written as é.
    return save::IsUtf8(path) ? JsonString(path) : JsonSaveText(path);
}

std::string JsonNumber(double value) {
    // JSON has no notation for infinities and NaNs, and ShortestDecimal does not take them.
    return std::isfinite(value) ? ShortestDecimal(value) : "null";
}

std::string JsonDate(const std::optional<save::GameDate>& date) {
    return date ? JsonString(save::GameDateText(*date)) : "null";
}

void JsonOut::Flush(bool last) {
    // Less than a piece stays gathered unless this is the last call, and even then an empty text
    // is not handed to the sink.
    if (text_.size() < kSinkPiece && !(last && !text_.empty())) return;
    out_.Write(text_);
    text_.clear();
}

namespace {

// `key: value` of a column of the column table for `rec`: a figure as its number, or null when
// `figures` is false (a country that has none now).
std::string Member(const save::TCountryRec& rec, int col, bool figures) {
    // The pointer is used without a test, so col must be a column of the table; the callers here
    // loop from 0 to kColumnCount.
    const ColumnFacts& facts = *FactsOf(col);
    std::string member = JsonString(facts.key) + ":";
    const auto column = static_cast<save::Column>(col);
    switch (facts.format) {
        case CellFormat::Mark:
            // The mark and the texts ignore `figures`: a gone country keeps its tag and name, and
            // just its numbers become null.
            return member + (rec.Marked ? "true" : "false");
        case CellFormat::Text:
            return member + JsonSaveText(CellText(rec, col, '.'));
        case CellFormat::Integer:
            return member + (figures ? IntText(save::IntegerField(rec, column)) : "null");
        case CellFormat::Fixed:
            return member + (figures ? JsonNumber(save::FixedField(rec, column)) : "null");
    }
    return member + "null";
}

// The members of every column, "major" after them; figures as null for a gone country.
std::string Members(const save::TCountryRec& rec, bool figures) {
    std::string members;
    for (int col = 0; col < kColumnCount; ++col) {
        members += Member(rec, col, figures);
        // A comma may follow even the last column, because "major" always comes after it.
        members += ',';
    }
    members += "\"major\":";
    members += figures ? (rec.Major ? "true" : "false") : "null";
    return members;
}

// The figures of `rec` as an object, keyed as the country's.
std::string Figures(const save::TCountryRec& rec) {
    std::string object = "{";
    for (int col = 0; col < kColumnCount; ++col) {
        if (!IsFigureColumn(col)) continue;
        // A size above 1 means that a member already follows the brace. The column number cannot
        // tell this, since columns without figures are skipped.
        if (object.size() > 1) object += ',';
        object += Member(rec, col, true);
    }
    return object + "}";
}

// Built by appending: GCC 12 at -O3 takes a literal before a temporary string for an overlapping
// copy (-Wrestrict).
std::string Head(const JsonSave& save) {
    std::string head = "\"save\":";
    head += JsonPath(save.path);
    head += ",\"date\":";
    head += JsonDate(save.date);
    return head;
}

}  // namespace

std::string JsonCountry(const save::TCountryRec& rec) {
    std::string object = "{";
    object += Members(rec, true);
    object += '}';
    return object;
}

void WriteJson(const save::CountryList& countries, const JsonSave& save, TableSink& out) {
    JsonOut json(out);
    json << "{\"format\":" << std::to_string(kJsonFormat) << "," << Head(save)
         << ",\"countries\":[";
    const char* separator = "\n";
    for (const save::TCountryRec& rec : countries.Records()) {
        json << separator << JsonCountry(rec);
        separator = ",\n";
        json.Flush();
    }
    json << "\n]}\n";
    json.Flush(true);
}

void WriteJson(const save::CountryList& countries, const TableChanges& changes,
               const JsonSave& save, const JsonSave& since, TableSink& out) {
    JsonOut json(out);
    json << "{\"format\":" << std::to_string(kJsonFormat) << "," << Head(save) << ",\"since\":{"
         << Head(since) << "},\"countries\":[";
    const char* separator = "\n";
    for (const save::TCountryRec& rec : countries.Records()) {
        // Previous also gives nullptr when nothing has been compared, and every country would then
        // be written as "new".
        const save::TCountryRec* was = changes.Previous(rec);
        json << separator << "{" << Members(rec, true)
             << ",\"status\":" << (was ? "null" : "\"new\"")
             << ",\"was\":" << (was ? Figures(*was) : "null") << "}";
        separator = ",\n";
        json.Flush();
    }
    // The separator carries over from the loop above, so the first gone country gets a comma
    // exactly when a current country stands before it.
    for (const save::TCountryRec& rec : changes.Disappeared()) {
        json << separator << "{" << Members(rec, false)
             << ",\"status\":\"gone\",\"was\":" << Figures(rec) << "}";
        separator = ",\n";
        json.Flush();
    }
    json << "\n]}\n";
    json.Flush(true);
}

}  // namespace tovix::table
