#pragma once

#include <array>
#include <string>
#include <string_view>

#include "save/countryrec.h"

namespace tovix::table {

// The columns of every output format: the mark, the grid's eleven text columns, and Major,
// which the grid shows only as bold.
inline constexpr int kFieldCount = 13;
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

// Each writer appends the header line and one line per record, in list order.
// TSV lines end in LF; CSV lines in CR LF, as RFC 4180 has it.
void WriteTsv(const save::CountryList& countries, char decimalSymbol, std::string& out);
void WriteCsv(const save::CountryList& countries, char decimalSymbol, std::string& out);

// A table for people: columns padded to their widest text (counted in bytes, as the texts are
// single-byte), names and words left-aligned, figures right-aligned, a rule under the header.
// Control characters are escaped as in TSV so that they cannot break the layout.
void WriteAligned(const save::CountryList& countries, char decimalSymbol, std::string& out);

}  // namespace tovix::table
