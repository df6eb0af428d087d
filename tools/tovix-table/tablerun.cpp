// SPDX-License-Identifier: GPL-3.0-or-later
#include "tablerun.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/scanner.h"
#include "table/tableformat.h"

namespace tovix::table {

namespace {

// A tag typed in a UTF-8 terminal ("--mark \xC3\x84LA") reaches us as UTF-8, while the save holds
// it in its own code page ("\xC4LA"). A tag that is valid UTF-8 there is converted; any other is
// taken as the save's own bytes.
std::string TagFromCommandLine(const std::string& tag, const Environment& env) {
    if (env.terminal == TerminalText::SaveBytes) return tag;
    std::string converted;
    return save::Utf8ToCp1252(tag, converted) ? converted : tag;
}

// Hands the table on to `next`, each piece converted by `convert` first.
class ConvertingSink final : public TableSink {
public:
    using Convert = std::string (*)(std::string_view);
    ConvertingSink(TableSink& next, Convert convert) : next_(next), convert_(convert) {}
    void Write(std::string_view lines) override { next_.Write(convert_(lines)); }

private:
    TableSink& next_;
    Convert convert_;
};

}  // namespace

std::string TerminalPath(std::string_view path, const Environment& env) {
    return env.pathToTerminal ? env.pathToTerminal(path) : std::string(path);
}

std::string TerminalErrorText(const std::exception& error, const Environment& env) {
    const MessageParts parts = ErrorBoxParts(error);
    return parts.path.empty() ? parts.before
                              : parts.before + TerminalPath(parts.path, env) + parts.after;
}

namespace {

// Reads the save of `load` into `countries`, in the order the save lists them. Messages go to
// `err`, each after `prefix`; returns the exit status (kExitOk when the table was read).
int ReadTable(save::PendingLoad& load, const save::ScanContext& context, const std::string& prefix,
              const Environment& env, save::CountryList& countries, std::string& err) {
    try {
        save::SaveText text;
        const std::optional<save::ScanResult> scan = load.Scan(text, countries, context);
        if (!scan) {
            err += prefix;
            err += kInvalidFileMessage;
            err += '\n';
            return kExitNotASave;
        }
        if (scan->skippedCountries > 0) {
            err += prefix;
            err += save::SkippedCountriesWarning(scan->skippedCountries);
            err += '\n';
        }
    } catch (const std::exception& e) {
        err += prefix;
        err += TerminalErrorText(e, env);
        err += '\n';
        return ExitStatusOf(e);
    }
    return kExitOk;
}

}  // namespace

int ExitStatusOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->Kind() == ErrorKind::File ? kExitCannotRead : kExitError;
    }
    return kExitSystem;
}

int RunTable(const Options& options, const Environment& env, TableSink& out, std::string& err) {
    // As at the viewer's start, a table that cannot be read costs only the names after the
    // failure; the countries are shown all the same.
    // Tags and names compare without regard to case as the viewer does: by the letters of the
    // game's code page.
    const save::CaseFold& fold = save::Cp1252CaseFold::Instance();
    // The save starts to arrive while the name table is read.
    save::LoadBuffers buffers;
    save::PendingLoad load(options.savePath, buffers);
    save::CountryNames names(fold);
    try {
        const std::string namesPath = options.namesPath
                                          ? *options.namesPath
                                          : save::FindNameTable(env.appDir, options.savePath);
        if (!namesPath.empty()) save::LoadCountryNames(namesPath, names);
    } catch (const std::exception& e) {
        err += TerminalErrorText(e, env);
        err += '\n';
    }

    order::MarkedTags marked(fold);
    for (const std::string& tag : options.marks) marked.Add(TagFromCommandLine(tag, env));

    order::SortOrder order;
    for (int col : options.sortColumns) order.PromoteSortKey(save::SortKeyOf(col));

    save::NullProgress progress;
    const save::ScanContext context{names, marked, progress};
    // With two saves, every message names the one it is about.
    const auto prefix = [&](const std::string& path) {
        return options.sincePath ? TerminalPath(path, env) + ": " : std::string();
    };
    save::CountryList countries;
    if (const int status = ReadTable(load, context, prefix(options.savePath), env, countries, err);
        status != kExitOk) {
        return status;
    }
    table::TableChanges changes;
    if (options.sincePath) {
        // Compared as the viewer compares two tables of one save: countries of one tag by their
        // places in the saves; the gone ones then in the table's order.
        save::CountryList earlier;
        save::LoadBuffers earlierBuffers;
        save::PendingLoad earlierLoad(*options.sincePath, earlierBuffers);
        if (const int status =
                ReadTable(earlierLoad, context, prefix(*options.sincePath), env, earlier, err);
            status != kExitOk) {
            return status;
        }
        changes.Compare(std::move(earlier), countries);
        changes.SortDisappeared(order);
    }
    order::SortCountries(countries, order);

    // Every text of the separated formats is of the save's code page (the decimal symbol
    // included), so each piece converts on its own; so does each piece of whole lines of UTF-8.
    std::optional<ConvertingSink> converted;
    if (options.utf8 && options.format != Format::Aligned) {
        converted.emplace(out, &save::Cp1252ToUtf8);
    } else if (options.format == Format::Aligned && !options.utf8 &&
               env.terminal == TerminalText::CodePage && env.utf8ToTerminal) {
        converted.emplace(out, env.utf8ToTerminal);
    }
    TableSink& sink = converted ? static_cast<TableSink&>(*converted) : out;

    const char separatedDecimal = options.decimal.value_or('.');
    switch (options.format) {
        case Format::Tsv:
            if (options.sincePath) {
                WriteTsv(countries, changes, separatedDecimal, sink);
            } else {
                WriteTsv(countries, separatedDecimal, sink);
            }
            break;
        case Format::Csv:
            if (options.sincePath) {
                WriteCsv(countries, changes, separatedDecimal, sink);
            } else {
                WriteCsv(countries, separatedDecimal, sink);
            }
            break;
        case Format::Aligned: {
            const bool saveBytes = !options.utf8 && env.terminal == TerminalText::SaveBytes;
            const char decimal = options.decimal.value_or(env.localeDecimalSymbol);
            const TextEncoding encoding = saveBytes ? TextEncoding::SaveBytes : TextEncoding::Utf8;
            if (options.sincePath) {
                WriteAligned(countries, changes, decimal, encoding, sink);
            } else {
                WriteAligned(countries, decimal, encoding, sink);
            }
            break;
        }
    }
    return kExitOk;
}

int RunTable(const Options& options, const Environment& env, std::string& out, std::string& err) {
    StringSink sink(out);
    return RunTable(options, env, static_cast<TableSink&>(sink), err);
}

int RunCommandLine(const std::vector<std::string>& args, const Environment& env, TableSink& out,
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
        out.Write(UsageText());
        return kExitOk;
    }
    return RunTable(options, env, out, err);
}

int RunCommandLine(const std::vector<std::string>& args, const Environment& env, std::string& out,
                   std::string& err) {
    StringSink sink(out);
    return RunCommandLine(args, env, static_cast<TableSink&>(sink), err);
}

}  // namespace tovix::table
