// SPDX-License-Identifier: GPL-3.0-or-later
#include "tablerun.h"

#include <exception>
#include <string>
#include <string_view>

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "view/tableformat.h"

namespace tovix::table {

namespace {

void AppendErrorBox(std::string_view message, std::string& err) {
    err += ErrorBoxText(message);
    err += '\n';
}

// A tag typed in a UTF-8 terminal ("--mark \xC3\x84LA") reaches us as UTF-8, while the save holds
// it in its own code page ("\xC4LA"). A tag that is valid UTF-8 there is converted; any other is
// taken as the save's own bytes.
std::string TagFromCommandLine(const std::string& tag, const Environment& env) {
    if (env.terminal == TerminalText::SaveBytes) return tag;
    std::string converted;
    return save::Utf8ToCp1252(tag, converted) ? converted : tag;
}

}  // namespace

int RunTable(const Options& options, const Environment& env, std::string& out, std::string& err) {
    // As at the viewer's start, a table that cannot be read costs only the names after the
    // failure; the countries are shown all the same.
    // Tags and names compare without regard to case as the viewer does: by the letters of the
    // game's code page.
    const save::CaseFold& fold = save::Cp1252CaseFold::Instance();
    save::CountryNames names(fold);
    try {
        const std::string namesPath = options.namesPath
                                          ? *options.namesPath
                                          : save::FindNameTable(env.appDir, options.savePath);
        if (!namesPath.empty()) save::LoadCountryNames(namesPath, names);
    } catch (const std::exception& e) {
        AppendErrorBox(ErrorMessage(e), err);
    }

    order::MarkedTags marked(fold);
    for (const std::string& tag : options.marks) marked.Add(TagFromCommandLine(tag, env));

    save::CountryList countries;
    try {
        save::SaveText text;
        save::LoadBuffers buffers;
        if (!save::LoadSaveFile(options.savePath, text, buffers)) {
            err += kInvalidFileMessage;
            err += '\n';
            return kExitNotASave;
        }
        save::NullProgress progress;
        const save::ScanContext context{names, marked, progress};
        const save::ScanResult scan = save::ScanAllCountries(text, countries, context);
        if (scan.skippedCountries > 0) {
            err += save::SkippedCountriesWarning(scan.skippedCountries);
            err += '\n';
        }
    } catch (const std::exception& e) {
        AppendErrorBox(ErrorMessage(e), err);
        return kExitError;
    }

    order::SortOrder order;
    for (int col : options.sortColumns) order.PromoteSortKey(save::SortKeyOf(col));
    order::SortCountries(countries, order);

    std::string table;
    switch (options.format) {
        case Format::Tsv:
            WriteTsv(countries, options.decimal.value_or('.'), table);
            break;
        case Format::Csv:
            WriteCsv(countries, options.decimal.value_or('.'), table);
            break;
        case Format::Aligned: {
            const bool saveBytes = !options.utf8 && env.terminal == TerminalText::SaveBytes;
            WriteAligned(countries, options.decimal.value_or(env.localeDecimalSymbol),
                         saveBytes ? TextEncoding::SaveBytes : TextEncoding::Utf8, table);
            if (!options.utf8 && env.terminal == TerminalText::CodePage && env.utf8ToTerminal) {
                table = env.utf8ToTerminal(table);
            }
            break;
        }
    }
    // Everything in the separated formats is text of the save's code page (the decimal symbol
    // included), so the whole table converts at once.
    if (options.utf8 && options.format != Format::Aligned) table = save::Cp1252ToUtf8(table);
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
