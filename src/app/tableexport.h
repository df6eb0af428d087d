// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "app/prompts.h"
#include "save/countryrec.h"
#include "table/history.h"

namespace tovix::app {

// The export of the table as shown: what the save dialog offers, the format the player's answer
// names, and the file written.

// The dialog's formats and first suggestion: a CSV file beside the save, under its name with
// `nameEnding` after it. The save itself is refused in any spelling. The caller gives the title.
SaveFileRequest ExportRequest(const QString& savePath, const QString& nameEnding = {});

// The extension of the chosen file names the format; a name without one of the two takes the
// format of the chosen filter.
bool ExportsTsv(const SaveFileAnswer& answer);

// Writes `rows` to `target` as tovix-table --tsv or --csv with --utf8 writes them: "." as the
// decimal symbol, the texts in UTF-8. The file is replaced whole or not at all, keeping what
// WriteFileReplacing keeps; the save itself is never written over. Gives the plain message to
// show afterwards, when there is one (a replaced file's owner that could not be kept).
std::optional<QString> WriteExport(const QString& target, const QString& savePath,
                                   const save::CountryList& rows, bool tsv);

// Writes `history` to `target` as tovix-table --history --tsv or --csv with --utf8 writes it, as
// WriteExport writes a table; none of the history's saves is ever written over.
std::optional<QString> WriteHistoryExport(const QString& target, const table::History& history,
                                          bool tsv);

}  // namespace tovix::app
