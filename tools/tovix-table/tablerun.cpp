#include "tablerun.h"

#include <exception>
#include <string>
#include <string_view>

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "tableformat.h"

namespace tovix::table {

namespace {

constexpr const char* kNotASaveMessage = "Invalid File Type or File do not Exist!";

void AppendErrorBox(std::string_view message, std::string& err) {
    err += ErrorBoxText(message);
    err += '\n';
}

}  // namespace

int RunTable(const Options& options, const Environment& env, std::string& out, std::string& err) {
    // As at the viewer's start, a table that cannot be read costs only the names after the
    // failure; the countries are shown all the same.
    save::CountryNames names;
    try {
        const std::string namesPath = options.namesPath
                                          ? *options.namesPath
                                          : save::FindNameTable(env.appDir, options.savePath);
        if (!namesPath.empty()) save::LoadCountryNames(namesPath, names);
    } catch (const Error& e) {
        AppendErrorBox(e.what(), err);
    }

    order::MarkedTags marked;
    for (const std::string& tag : options.marks) marked.Add(tag);

    save::CountryList countries;
    // The save's text, once scanned, leaves its memory to the table: those pages are already
    // in place, where a new string would have to be faulted in page by page as it grows.
    std::string table;
    try {
        save::SaveText text;
        save::LoadBuffers buffers;
        if (!save::LoadSaveFile(options.savePath, text, buffers)) {
            err += kNotASaveMessage;
            err += '\n';
            return kExitNotASave;
        }
        save::NullProgress progress;
        const save::ScanContext context{names, marked, progress};
        save::ScanAllCountries(text, countries, context);
        text.Replace(table);
        table.clear();
    } catch (const std::exception& e) {
        AppendErrorBox(e.what(), err);
        return kExitError;
    }

    order::SortOrder order;
    for (int col : options.sortColumns) order.PromoteSortKey(col + 1);
    order::SortCountries(countries, order);

    switch (options.format) {
        case Format::Tsv:
            WriteTsv(countries, options.decimal.value_or('.'), table);
            break;
        case Format::Csv:
            WriteCsv(countries, options.decimal.value_or('.'), table);
            break;
        case Format::Aligned:
            WriteAligned(countries, options.decimal.value_or(env.localeDecimalSymbol), table);
            break;
    }
    if (out.empty()) {
        out.swap(table);
    } else {
        out += table;
    }
    return kExitOk;
}

int RunCommandLine(const std::vector<std::string>& args, const Environment& env, std::string& out,
                   std::string& err) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& e) {
        err += "tovix-table: ";
        err += e.what();
        err += "\n\n";
        err += UsageText();
        return kExitUsage;
    }
    if (options.help) {
        out += UsageText();
        return kExitOk;
    }
    return RunTable(options, env, out, err);
}

}  // namespace tovix::table
