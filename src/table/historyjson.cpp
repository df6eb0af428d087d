// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/historyjson.h"

#include <cstddef>
#include <string>

#include "table/columns.h"
#include "table/historyformat.h"
#include "table/jsonformat.h"

namespace tovix::table {

// Turns a history into one JSON document by walking the saves and, within each, its countries,
// appending every member to a JsonOut that passes the text on to the sink.
void WriteHistoryJson(const History& history, TableSink& out) {
    JsonOut json(out);
    json << "{\"format\":" << std::to_string(kJsonFormat) << ",\"saves\":[";
    const char* saveSeparator = "\n";
    for (const HistorySave& save : history.Saves()) {
        json << saveSeparator << "{\"save\":" << JsonPath(save.shown)
             << ",\"path\":" << JsonPath(save.path)
             << ",\"date\":" << JsonString(HistoryDateText(save))
             << ",\"date_from\":" << JsonString(HistoryDateSource(save)) << ",\"countries\":[";
        saveSeparator = ",\n";
        // Starts anew for each save, so that its first country gets no comma; a save without
        // countries gets brackets with just a line break between them.
        const char* separator = "\n";
        for (const HistoryCountry& country : save.countries) {
            json << separator << "{" << JsonString(FactsOf(save::Column::Tag).key) << ":"
                 << JsonSaveText(country.tag) << ","
                 << JsonString(FactsOf(save::Column::Country).key) << ":"
                 << JsonSaveText(country.name);
            // One index walks both arrays: figures[i] is written under the key of
            // kFigureColumns[i], so the two must keep the same order.
            for (std::size_t i = 0; i < kFigureColumns.size(); ++i) {
                json << "," << JsonString(FactsOf(kFigureColumns[i])->key) << ":"
                     << JsonNumber(country.figures[i]);
            }
            json << "}";
            separator = ",\n";
            json.Flush();
        }
        json << "\n]}";
    }
    json << "\n]}\n";
    json.Flush(true);
}

}  // namespace tovix::table
