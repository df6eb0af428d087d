// SPDX-License-Identifier: GPL-3.0-or-later
#include "tablerun.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "order/markedtags.h"
#include "order/sortorder.h"
#include "save/cp1252.h"
#include "save/error.h"
#include "save/filestate.h"
#include "save/gamedate.h"
#include "save/loadsavefile.h"
#include "save/nametable.h"
#include "save/nativepath.h"
#include "save/scanner.h"
#include "table/history.h"
#include "table/historyformat.h"
#include "table/historyjson.h"
#include "table/jsonformat.h"
#include "table/tableformat.h"

namespace tovix::command {

namespace {

// A tag typed in a UTF-8 terminal ("--mark \xC3\x84LA"), or given on Windows' command line,
// reaches us as UTF-8, while the save holds it in its own code page ("\xC4LA"). A tag that is
// valid UTF-8 there is converted; any other is taken as the save's own bytes.
std::string TagFromCommandLine(const std::string& tag, const Environment& env) {
    if (env.terminal == TerminalText::SaveBytes && !env.utf8Arguments) return tag;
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

std::string CrLfLines(std::string_view lines) {
    std::string text;
    text.reserve(lines.size() + lines.size() / 32);
    for (char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// The sink for a text for people: `out` with the line ends of `env`.
class TextSink final : public TableSink {
public:
    TextSink(TableSink& out, const Environment& env)
        : crLf_(out, CrLfLines), next_(env.textLineEnd == "\r\n" ? crLf_ : out) {}
    void Write(std::string_view lines) override { next_.Write(lines); }

private:
    ConvertingSink crLf_;
    TableSink& next_;
};

// Whether the texts of the save go out as UTF-8, whatever the format.
bool Utf8Out(const Options& options, const Environment& env) {
    return options.utf8 || env.terminal == TerminalText::Console;
}

}  // namespace

std::string TerminalPath(std::string_view path, const Environment& env) {
    return env.pathToTerminal ? env.pathToTerminal(path) : std::string(path);
}

std::string TerminalErrorText(const std::exception& error, const Environment& env) {
    const save::MessageParts parts = save::ErrorBoxParts(error);
    return parts.path.empty() ? parts.before
                              : parts.before + TerminalPath(parts.path, env) + parts.after;
}

namespace {

// Reads the save of `load` into `countries`, in the order the save lists them. Messages go to
// `err`, each after `prefix`; returns the exit status (kExitOk when the table was read).
int ReadTable(save::PendingLoad& load, const std::string& path, const save::ScanContext& context,
              const std::string& prefix, const Environment& env, save::CountryList& countries,
              std::optional<save::GameDate>& date, std::string& err) {
    try {
        save::SaveText text;
        const std::optional<save::ScanResult> scan = load.Scan(text, countries, context);
        if (!scan) {
            err += prefix;
            err += save::kInvalidFileMessage;
            err += '\n';
            return kExitNotASave;
        }
        if (scan->skippedCountries > 0) {
            err += prefix;
            err += save::SkippedCountriesWarning(scan->skippedCountries);
            err += '\n';
        }
        for (const std::string& warning : save::TextEndWarnings(scan->end)) {
            err += TerminalPath(path, env) + ": " + warning + '\n';
        }
        date = scan->date;
    } catch (const std::exception& e) {
        err += prefix;
        err += TerminalErrorText(e, env);
        err += '\n';
        return ExitStatusOf(e);
    }
    return kExitOk;
}

// Reads the name table into `names`: `given` (--names), or else the one found for the first of
// `saves` that has one. A table given that is missing, a directory or cannot be read is named in
// a warning; the search stays silent when it finds none. A table that fails is named too.
void LoadNames(const std::optional<std::string>& given, const std::vector<std::string>& saves,
               const Environment& env, save::CountryNames& names, std::string& err) {
    // An empty FILE asks for no table.
    if (given && given->empty()) return;
    std::string path = given.value_or(std::string());
    for (std::size_t i = 0; !given && path.empty() && i < saves.size(); ++i) {
        path = save::FindNameTable(env.appDir, saves[i]);
    }
    if (path.empty()) return;
    const std::string named = TerminalPath(path, env) + ": ";
    if (!save::LookAtFile(path)) {
        // No table there; the old rule said nothing, which a table asked for deserves.
        std::error_code error;
        const auto type = std::filesystem::status(save::FileSystemPath(path), error).type();
        if (type == std::filesystem::file_type::directory) {
            err += named + "a directory, not a name table\n";
        } else if (type == std::filesystem::file_type::not_found) {
            err += named + "no such file\n";
        } else {
            err += named + (error ? error.message() : std::string("not a file")) + "\n";
        }
        return;
    }
    try {
        save::LoadCountryNames(path, names);
    } catch (const std::exception& e) {
        err += named + TerminalErrorText(e, env) + '\n';
    }
}

// Warns of each tag given with --mark that no country of `countries` (nor of `earlier`, with
// --since) carries: a typo marks nothing.
void WarnOfUnusedMarks(const std::vector<std::string>& given, const order::MarkedTags& marked,
                       const save::CountryList& countries, const save::CountryList* earlier,
                       const Environment& env, std::string& err) {
    std::vector<bool> carried(marked.Count(), false);
    const auto look = [&](const save::CountryList& list) {
        for (const save::TCountryRec& rec : list.Records()) {
            const long long index = marked.IndexOf(rec.Tag);
            if (index >= 0) carried[static_cast<std::size_t>(index)] = true;
        }
    };
    look(countries);
    if (earlier) look(*earlier);
    for (const std::string& tag : given) {
        const long long index = marked.IndexOf(TagFromCommandLine(tag, env));
        if (index < 0 || carried[static_cast<std::size_t>(index)]) continue;
        carried[static_cast<std::size_t>(index)] = true;  // one warning for a tag given twice
        // As typed, in the character set of the messages, as a path on the command line.
        err += "tovix-table: --mark " + TerminalPath(tag, env) +
               ": no country of the save has this tag\n";
    }
}

}  // namespace

int ExitStatusOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const save::Error*>(&error)) {
        return own->Kind() == save::ErrorKind::File ? kExitCannotRead : kExitError;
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
    LoadNames(options.namesPath, {options.savePath}, env, names, err);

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
    std::optional<save::GameDate> date;
    if (const int status = ReadTable(load, options.savePath, context, prefix(options.savePath), env,
                                     countries, date, err);
        status != kExitOk) {
        return status;
    }
    table::TableChanges changes;
    std::optional<save::GameDate> earlierDate;
    if (options.sincePath) {
        // Compared as the viewer compares two tables of one save: countries of one tag by their
        // places in the saves; the gone ones then in the table's order.
        save::CountryList earlier;
        save::LoadBuffers earlierBuffers;
        save::PendingLoad earlierLoad(*options.sincePath, earlierBuffers);
        if (const int status =
                ReadTable(earlierLoad, *options.sincePath, context, prefix(*options.sincePath), env,
                          earlier, earlierDate, err);
            status != kExitOk) {
            return status;
        }
        if (date && earlierDate && *earlierDate > *date) {
            err += "tovix-table: ";
            err += TerminalPath(*options.sincePath, env) + " (" + save::GameDateText(*earlierDate) +
                   ") is later than " + TerminalPath(options.savePath, env) + " (" +
                   save::GameDateText(*date) + "); the changes run backwards in time\n";
        }
        WarnOfUnusedMarks(options.marks, marked, countries, &earlier, env, err);
        changes.Compare(std::move(earlier), countries);
        changes.SortDisappeared(order);
    } else {
        WarnOfUnusedMarks(options.marks, marked, countries, nullptr, env, err);
    }
    order::SortCountries(countries, order);

    if (options.format == Format::Json) {
        // UTF-8 already, for every terminal.
        const JsonSave now{options.savePath, date};
        if (options.sincePath) {
            WriteJson(countries, changes, now, {*options.sincePath, earlierDate}, out);
        } else {
            WriteJson(countries, now, out);
        }
        return kExitOk;
    }

    // Every text of the separated formats is of the save's code page (the decimal symbol
    // included), so each piece converts on its own; so does each piece of whole lines of UTF-8.
    // The aligned table ends its lines as the system's texts do.
    TextSink text(out, env);
    TableSink& lines = options.format == Format::Aligned ? static_cast<TableSink&>(text) : out;
    std::optional<ConvertingSink> converted;
    if (Utf8Out(options, env) && options.format != Format::Aligned) {
        converted.emplace(lines, &save::Cp1252ToUtf8);
    } else if (options.format == Format::Aligned && !options.utf8 &&
               env.terminal == TerminalText::CodePage && env.utf8ToTerminal) {
        converted.emplace(lines, env.utf8ToTerminal);
    }
    TableSink& sink = converted ? static_cast<TableSink&>(*converted) : lines;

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
        case Format::Json:
            break;  // written above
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

namespace {

// The exit status for a save that could not be read, as ReadTable gives it: one that is missing
// or no save, or an error that ended its load or scan.
int FailureStatus(const HistoryFailure& failure) {
    if (!failure.error) return kExitNotASave;
    return WithFailureError(failure, [](const std::exception& e) { return ExitStatusOf(e); })
        .value_or(kExitSystem);
}

// A failed save's message as the terminal shows it: its path as the terminal takes paths.
std::string FailureText(const HistoryFailure& failure, const Environment& env) {
    std::optional<std::string> text = WithFailureError(
        failure, [&](const std::exception& e) { return TerminalErrorText(e, env); });
    return text ? *std::move(text) : save::ErrorBoxText(failure.message);
}

}  // namespace

int RunHistory(const Options& options, const Environment& env, TableSink& out, std::string& err) {
    const std::vector<std::string>& paths = options.historyPaths;
    const save::CaseFold& fold = save::Cp1252CaseFold::Instance();
    save::CountryNames names(fold);
    LoadNames(options.namesPath, paths, env, names, err);

    save::NullProgress progress;
    const History history = History::Read(paths, names, progress);

    for (const HistorySave& save : history.Saves()) {
        if (save.skippedCountries > 0) {
            err += TerminalPath(save.path, env) + ": " +
                   save::SkippedCountriesWarning(save.skippedCountries) + '\n';
        }
        for (const std::string& warning : save::TextEndWarnings(save.end)) {
            err += TerminalPath(save.path, env) + ": " + warning + '\n';
        }
    }
    for (const HistoryDuplicate& duplicate : history.Duplicates()) {
        err += TerminalPath(duplicate.path, env) + ": the same save as " +
               TerminalPath(duplicate.sameAs, env) + ", read once\n";
    }
    if (history.Order() == HistoryOrder::FileTime) {
        const auto undated = std::find_if(history.Saves().begin(), history.Saves().end(),
                                          [](const HistorySave& s) { return !s.gameDate; });
        err += "tovix-table: the saves are in the order of their file times: " +
               TerminalPath(undated->path, env) + " has no game date\n";
    }
    int status = kExitOk;
    if (!history.Failures().empty()) {
        err += "tovix-table: " + std::to_string(history.Failures().size()) + " of " +
               std::to_string(paths.size()) + " saves could not be read:\n";
        for (const HistoryFailure& failure : history.Failures()) {
            err += TerminalPath(failure.path, env) + ": " + FailureText(failure, env) + '\n';
        }
        status = FailureStatus(history.Failures().front());
    }

    if (options.format == Format::Json) {
        WriteHistoryJson(history, out);
        return status;
    }
    HistoryStyle style;
    switch (options.format) {
        case Format::Tsv:
        case Format::Csv:
            style.layout = options.format == Format::Tsv ? HistoryLayout::Tsv : HistoryLayout::Csv;
            style.decimalSymbol = options.decimal.value_or('.');
            style.encoding = Utf8Out(options, env) ? TextEncoding::Utf8 : TextEncoding::SaveBytes;
            break;
        case Format::Json:  // written above
        case Format::Aligned:
            style.decimalSymbol = options.decimal.value_or(env.localeDecimalSymbol);
            style.encoding = !options.utf8 && env.terminal == TerminalText::SaveBytes
                                 ? TextEncoding::SaveBytes
                                 : TextEncoding::Utf8;
            break;
    }
    // Written as it is made, in pieces of whole lines, each converted on its own: the aligned
    // table ends its lines as the system's texts do, and goes to a terminal of another character
    // set converted from UTF-8.
    TextSink text(out, env);
    TableSink& lines = options.format == Format::Aligned ? static_cast<TableSink&>(text) : out;
    std::optional<ConvertingSink> converted;
    if (options.format == Format::Aligned && !options.utf8 &&
        env.terminal == TerminalText::CodePage && env.utf8ToTerminal) {
        converted.emplace(lines, env.utf8ToTerminal);
    }
    TableSink& sink = converted ? static_cast<TableSink&>(*converted) : lines;
    if (options.historyColumn) {
        WriteHistoryColumn(history, *options.historyColumn, style, sink);
    } else {
        WriteHistory(history, style, sink);
    }
    return status;
}

int RunCommandLine(const std::vector<std::string>& args, const Environment& env, TableSink& out,
                   std::string& err) {
    Options options;
    try {
        options = ParseOptions(args, env.expandFileArgument);
    } catch (const UsageError& e) {
        err += UsageErrorText(e.what());
        return kExitUsage;
    }
    if (options.help || options.version) {
        TextSink(out, env).Write(options.help ? UsageText() : VersionText());
        return kExitOk;
    }
    if (options.history) return RunHistory(options, env, out, err);
    return RunTable(options, env, out, err);
}

int RunCommandLine(const std::vector<std::string>& args, const Environment& env, std::string& out,
                   std::string& err) {
    StringSink sink(out);
    return RunCommandLine(args, env, static_cast<TableSink&>(sink), err);
}

}  // namespace tovix::command
