// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "table/columns.h"
#include "save/countryrec.h"
#include "table/tablechanges.h"

namespace tovix::table {

// The columns of every output format: the mark, the grid's text columns, and Major,
// which the grid shows only as bold.
inline constexpr int kFieldCount = save::kColumnCount + 1;
using Fields = std::array<std::string, kFieldCount>;

const Fields& HeaderFields();

// One record's fields: "*" or empty for the mark, the grid's cell texts (tag and name as raw
// bytes), and "yes" or "no" for Major.
Fields RowFields(const save::TCountryRec& rec, char decimalSymbol);

// A field for tab-separated output: backslash, TAB, LF and CR become \\, \t, \n and \r, so that
// every record stays on one line and the escapes can be undone.
std::string TsvField(std::string_view field);

// A field for RFC 4180 CSV: quoted, with inner quotes doubled, when it holds a comma, a quote,
// CR or LF; otherwise as it is.
std::string CsvField(std::string_view field);

// Where a table goes as it is written: each call hands on the next whole lines, at most a little
// more than kSinkPiece bytes at a time unless one line is longer, so that a table of any size
// costs the memory of a line or two.
class TableSink {
public:
    virtual ~TableSink() = default;
    virtual void Write(std::string_view lines) = 0;
};
inline constexpr std::size_t kSinkPiece = std::size_t{64} << 10;

// Gathers whole lines and hands them to a sink about kSinkPiece bytes at a time.
class PieceWriter {
public:
    explicit PieceWriter(TableSink& sink) : sink_(sink) {}
    // Where the next line is appended; EndLine once it is whole.
    std::string& Line() { return pending_; }
    void EndLine() {
        if (pending_.size() >= kSinkPiece) Flush();
    }
    // Hands on what is gathered; call it once the last line is whole.
    void Flush();

private:
    TableSink& sink_;
    std::string pending_;
};

// The sink that appends to a string.
class StringSink final : public TableSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(std::string_view lines) override { out_ += lines; }

private:
    std::string& out_;
};

// Each writer writes the header line and one line per record, in list order, to its sink (or
// appends them to a string).
// TSV lines end in LF; CSV lines in CR LF, as RFC 4180 has it.
void WriteTsv(const save::CountryList& countries, char decimalSymbol, TableSink& out);
void WriteCsv(const save::CountryList& countries, char decimalSymbol, TableSink& out);
void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out);
void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out);

// The symbols of a CSV for spreadsheet programs, as the system's regional settings have them.
struct SpreadsheetSymbols {
    char separator = ',';      // the list separator
    char decimalSymbol = '.';  // in the figures
};

// A CSV for spreadsheet programs (Excel, LibreOffice Calc): WriteCsv's lines with the separator
// and the decimal symbol of `symbols` (a field that holds the separator is quoted). A tag or a
// name that starts with "=", "+", "-", "@", TAB or CR, by which a spreadsheet recognises a formula,
// is written after an apostrophe, so that it stays text.
void WriteSpreadsheetCsv(const save::CountryList& countries, const SpreadsheetSymbols& symbols,
                         TableSink& out);
void WriteSpreadsheetCsv(const save::CountryList& countries, const SpreadsheetSymbols& symbols,
                         std::string& out);

// How the texts of a table are written: as the save's own bytes (Windows-1252), or as UTF-8.
// The table as the viewer exports it to a file (and a page offers it for download): TSV or CSV as
// WriteTsv and WriteCsv write it with "." as the decimal symbol, or the spreadsheet CSV of
// `symbols` after a byte-order mark; the texts in UTF-8.
enum class ExportFormat { Csv, Tsv, SpreadsheetCsv };
std::string ExportText(const save::CountryList& rows, ExportFormat format,
                       const SpreadsheetSymbols& symbols);

enum class TextEncoding { SaveBytes, Utf8 };

// A field for the aligned table in `encoding`. Backslash, TAB, LF and CR are escaped as in TSV,
// every other control character as \xHH (the byte), so that no text can break the layout or
// drive the terminal; with Utf8 that includes the five bytes Windows-1252 leaves unassigned,
// which decode to control characters.
std::string ReadableField(std::string_view field, TextEncoding encoding);

// A table for people: columns padded to their widest text, counted in characters, names and
// words left-aligned, figures right-aligned, a rule under the header; fields as ReadableField
// writes them. The widths are found in a first pass over the rows, so that no more than a row is
// held at a time.
void WriteAligned(const save::CountryList& countries, char decimalSymbol, TextEncoding encoding,
                  TableSink& out);
void WriteAligned(const save::CountryList& countries, char decimalSymbol, TextEncoding encoding,
                  std::string& out);

// A table compared with an earlier one of the same game has more columns after its own:
// "Status" ("new" for a country the earlier table did not have, "gone" for one that is no longer
// there, else empty) and the change of each figure, "BB change" to "Infra change" today,
// written as the viewer's tooltips write it ("+100", "-0.5", "+1.25 %"; empty where the figure
// shows the same text as before, and for a new country). The countries that are gone follow the
// table's rows, in the earlier table's order, with only their tag, name and status.
inline constexpr int kSinceFieldCount = kFieldCount + 1 + FigureCount();
using SinceFields = std::array<std::string, kSinceFieldCount>;

const SinceFields& SinceHeaderFields();
SinceFields SinceRowFields(const save::TCountryRec& rec, const TableChanges& changes,
                           char decimalSymbol);
SinceFields GoneRowFields(const save::TCountryRec& rec);

void WriteTsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              TableSink& out);
void WriteCsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              TableSink& out);
void WriteAligned(const save::CountryList& countries, const TableChanges& changes,
                  char decimalSymbol, TextEncoding encoding, TableSink& out);
void WriteTsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out);
void WriteCsv(const save::CountryList& countries, const TableChanges& changes, char decimalSymbol,
              std::string& out);
void WriteAligned(const save::CountryList& countries, const TableChanges& changes,
                  char decimalSymbol, TextEncoding encoding, std::string& out);

}  // namespace tovix::table
