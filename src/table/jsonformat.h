// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "save/countryrec.h"
#include "save/gamedate.h"
#include "table/tableformat.h"
#include "table/tablechanges.h"

// The table as JSON, for data tools: every figure as the double the save reader made of it.
namespace tovix::table {

// The version of the JSON layout, its "format"; it grows only when a key changes its meaning.
inline constexpr int kJsonFormat = 1;

// `utf8` as a JSON string: quoted; the quote, the backslash and every control character
// (U+0000 to U+001F, U+007F and U+0080 to U+009F) escaped.
std::string JsonString(std::string_view utf8);
// A text of the save (Windows-1252) as a JSON string.
std::string JsonSaveText(std::string_view bytes);
// A path as a JSON string: as it is when it is UTF-8, else read as Windows-1252.
std::string JsonPath(std::string_view path);
// `value` as the shortest decimal that reads back to it; null for an infinity or a NaN.
std::string JsonNumber(double value);
// A game date as "YYYY-MM-DD"; null for none.
std::string JsonDate(const std::optional<save::GameDate>& date);

// Gathers a JSON text and hands it on to a sink in pieces of about kSinkPiece bytes, so that a
// table of any size costs the memory of a piece.
class JsonOut {
public:
    explicit JsonOut(TableSink& out) : out_(out) {}
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;
    ~JsonOut() = default;

    JsonOut& operator<<(std::string_view text) {
        text_ += text;
        return *this;
    }
    // Hands on what is gathered once it is a piece; at the end of the text, with `last`.
    void Flush(bool last = false);

private:
    TableSink& out_;
    std::string text_;
};

// The object of one country: "marked", then a key for each column of the column table (its
// `key`: texts as strings, figures as numbers), then "major".
std::string JsonCountry(const save::TCountryRec& rec);

// A save as the head of a JSON table names it.
struct JsonSave {
    std::string path;                    // as given
    std::optional<save::GameDate> date;  // from its header
};

// The table: {"format": 1, "save": …, "date": …, "countries": [ …, one object a line ]}, the
// countries in list order.
void WriteJson(const save::CountryList& countries, const JsonSave& save, TableSink& out);

// The table compared with an earlier one (`since`): the head names both saves; each country has
// "status" ("new", or null) and "was", its figures in the earlier table (null for a new one);
// the countries that are gone follow with the status "gone", null for every figure of now and
// their figures of then in "was".
void WriteJson(const save::CountryList& countries, const TableChanges& changes,
               const JsonSave& save, const JsonSave& since, TableSink& out);

}  // namespace tovix::table
