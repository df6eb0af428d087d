// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "table/tableformat.h"
#include "table/celltext.h"
#include "table/columns.h"
#include "table/history.h"
#include "version.h"

namespace tovix::command {

namespace {

// Folds only A to Z, so the result does not depend on the locale, and bytes above 127 must match
// exactly. The size check also lets the loop index b by the length of a.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Splits "--name=value" so that both spellings of a valued option are accepted.
struct Arg {
    std::string_view name;
    // Unset when there is no "="; "--names=" sets it to an empty text, which counts as a value
    // given.
    std::optional<std::string_view> inlineValue;
};

// Cuts at the first "=", so a value may hold more of them: "--names=a=b.csv" gives "--names" and
// "a=b.csv". An argument with a single dash stays whole. The views point into the argument, which
// must outlive the Arg.
Arg SplitArg(std::string_view arg) {
    if (arg.starts_with("--")) {
        const auto eq = arg.find('=');
        if (eq != std::string_view::npos) return {arg.substr(0, eq), arg.substr(eq + 1)};
    }
    return {arg, std::nullopt};
}

}  // namespace

// One or two digits are read as a number and nothing else: one past the last column gives nullopt
// without a look at the headers. The limit of two digits keeps col at 99 or less, so it cannot
// overflow; "007" is compared with the headers instead.
std::optional<int> ColumnFromText(std::string_view text) {
    if (!text.empty() && text.size() <= 2 &&
        text.find_first_not_of("0123456789") == std::string_view::npos) {
        int col = 0;
        // For "11" col goes 0, 1, 11.
        for (char c : text) col = col * 10 + (c - '0');
        if (col < table::kColumnCount) return col;
        return std::nullopt;
    }
    // Column 0 has an empty header text, so its name comes from HeaderFields(), and the loop
    // starts at 1. Starting at 0 would let an empty text name that column.
    if (EqualsIgnoringAsciiCase(text, HeaderFields()[0])) return 0;
    for (int col = 1; col < table::kColumnCount; ++col) {
        if (EqualsIgnoringAsciiCase(text, table::HeaderText(col))) return col;
    }
    return std::nullopt;
}

namespace {

// The options that take a value, as the next argument or after "=".
bool TakesValue(std::string_view name) {
    // A new option with a value belongs here as well as in ParseOptions. AsksFor skips values by
    // this list; without "--names" in it, "--names --help" would show the help instead of reading
    // a table called "--help".
    return name == "--names" || name == "--mark" || name == "--sort" || name == "--decimal" ||
           name == "--since" || name == "--column";
}

// Whether the command line holds an option of its own that `is` takes, not as the value of
// another option, and before any "--".
template <typename Is>
bool AsksFor(const std::vector<std::string>& args, Is is) {
    // Looks at whole arguments and raises no error. With "--mark -h" the tag is stepped over, so
    // no help is asked for; "--mark=-h" is one argument that equals neither name, so nothing needs
    // skipping.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return false;
        if (is(arg)) return true;
        if (TakesValue(arg)) ++i;  // its value is the next argument, whatever it reads
    }
    return false;
}

// The figure column that --column names, by its number or its header.
int FigureColumnFromText(const std::string& text) {
    // A text that names no column and one that names a column without figures end in the same
    // error, which lists the headers that would do.
    const auto col = ColumnFromText(text);
    if (col && IsFigureColumn(*col)) return *col;
    std::string figures;
    for (int figure : kFigureColumns) {
        figures += (figures.empty() ? "" : ", ") + std::string(HeaderText(figure));
    }
    // The range given as front to back reads right only while kFigureColumns is ascending and has
    // no gaps.
    throw UsageError("--column takes a figure column, " + figures + " or its number " +
                     std::to_string(kFigureColumns.front()) + " to " +
                     std::to_string(kFigureColumns.back()) + ", not '" + text + "'");
}

// The rest of a command line that asks for a history: what cannot go with it, and its saves.
void TakeHistory(Options& options, std::vector<std::string>& positional) {
    // ParseOptions comes here for either option, so a missing --history means that --column stood
    // alone.
    if (!options.history) throw UsageError("--column goes with --history");
    // The first conflict in the order below is the one reported, whatever the order on the command
    // line.
    const auto refuse = [](bool given, const std::string& option) {
        if (given) throw UsageError(option + " cannot be used with --history");
    };
    refuse(!options.sortColumns.empty(), "--sort");
    refuse(!options.marks.empty(), "--mark");
    refuse(options.sincePath.has_value(), "--since");
    if (positional.empty()) throw UsageError("no save file given");
    // Takes the names out of the caller's list, which must not be read afterwards. Any number of
    // saves from one up is accepted, and repeated names are kept.
    options.historyPaths = std::move(positional);
}

}  // namespace

bool IsHelpSwitch(std::string_view arg) {
#ifdef _WIN32
    // It does not start with "-", so the loop in ParseOptions would take it for a save; only the
    // scan before that loop recognises it.
    if (arg == "/?") return true;
#endif
    return arg == "--help" || arg == "-h";
}

// Works in three stages: two scans for help and version, one pass that collects options and file
// names, and then the checks on combinations, which have to wait because options may come in any
// order.
Options ParseOptions(const std::vector<std::string>& args,
                     std::vector<std::string> (*expand)(const std::string&)) {
    // Scanning ahead of the real parse lets "--bogus --help" show the help rather than fail on the
    // unknown option. The other fields keep their defaults.
    if (AsksFor(args, IsHelpSwitch)) {
        Options help;
        help.help = true;
        return help;
    }
    if (AsksFor(args, [](std::string_view arg) { return arg == "--version"; })) {
        Options version;
        version.version = true;
        return version;
    }

    Options options;
    std::vector<std::string> positional;
    bool formatGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& raw = args[i];
        // A lone "-" and an empty argument count as file names, as does everything after "--". The
        // size test comes before raw[0], so an empty argument is not indexed.
        if (optionsEnded || raw.size() < 2 || raw[0] != '-') {
            if (expand) {
                // One argument may become several names, and each counts as a save below: a
                // pattern with two matches is refused unless --history is given.
                for (std::string& name : expand(raw)) positional.push_back(std::move(name));
            } else {
                positional.push_back(raw);
            }
            continue;
        }
        if (raw == "--") {
            optionsEnded = true;
            continue;
        }
        const Arg arg = SplitArg(raw);
        // Moves the loop's own index past the value, so it may be called only once per option; a
        // second call would swallow the following argument. The next argument is taken even when
        // it starts with "-", just as AsksFor skips it.
        auto value = [&]() -> std::string {
            if (arg.inlineValue) return std::string(*arg.inlineValue);
            if (i + 1 >= args.size()) {
                throw UsageError("option " + std::string(arg.name) + " needs a value");
            }
            return args[++i];
        };
        // The format starts as Aligned, so formatGiven is needed to tell a first choice from a
        // conflicting one. "--csv --csv" passes, "--csv --json" is refused.
        auto setFormat = [&](Format format) {
            if (arg.inlineValue) throw UsageError("option " + raw + " takes no value");
            if (formatGiven && options.format != format) {
                throw UsageError("--tsv, --csv and --json exclude each other");
            }
            formatGiven = true;
            options.format = format;
        };

        if (arg.name == "--names") {
            // Given again, the later path replaces the earlier one, unlike --since and --column,
            // which refuse a repeat.
            options.namesPath = value();
        } else if (arg.name == "--mark") {
            options.marks.push_back(value());
        } else if (arg.name == "--sort") {
            const std::string text = value();
            const auto col = ColumnFromText(text);
            if (!col) {
                throw UsageError("--sort takes a column number 0 to 11 or a column header, not '" +
                                 text + "'");
            }
            // Repeats are kept on purpose, since a second press reverses the column: "--sort 2
            // --sort 2" stores 2 twice.
            options.sortColumns.push_back(*col);
        } else if (arg.name == "--decimal") {
            // The size is in bytes, so a symbol that takes two bytes in UTF-8 is refused too.
            // Testing it first keeps text[0] away from an empty value.
            const std::string text = value();
            // A digit, a sign or a blank would make the figures unreadable.
            if (text.size() != 1 || std::string_view("0123456789+- \t\n\r\v\f").find(text[0]) !=
                                        std::string_view::npos) {
                throw UsageError(
                    "--decimal takes a single character that is no digit, sign or blank, not '" +
                    text + "'");
            }
            options.decimal = text[0];
        } else if (arg.name == "--since") {
            if (options.sincePath) throw UsageError("--since can be given only once");
            options.sincePath = value();
        } else if (arg.name == "--history") {
            if (arg.inlineValue) throw UsageError("option " + raw + " takes no value");
            options.history = true;
        } else if (arg.name == "--column") {
            if (options.historyColumn) throw UsageError("--column can be given only once");
            options.historyColumn = FigureColumnFromText(value());
        } else if (arg.name == "--tsv") {
            setFormat(Format::Tsv);
        } else if (arg.name == "--csv") {
            setFormat(Format::Csv);
        } else if (arg.name == "--json") {
            setFormat(Format::Json);
        } else if (arg.name == "--utf8") {
            if (arg.inlineValue) throw UsageError("option " + raw + " takes no value");
            options.utf8 = true;
        } else {
            // "--help=x" and "--version=x" end here as well, because AsksFor compares whole
            // arguments. The message names only the part before "=".
            throw UsageError("unknown option " + std::string(arg.name));
        }
    }

    // Checked after the loop, so "--decimal , --json" and "--json --decimal ," are refused alike.
    if (options.format == Format::Json) {
        // JSON holds every figure as a number, with all its digits.
        if (options.decimal) throw UsageError("--decimal cannot be used with --json");
        if (options.historyColumn) throw UsageError("--column cannot be used with --json");
    }
    // A lone --column must enter here too, or it would be silently ignored; TakeHistory refuses
    // it. The return keeps the limit of one save, below, from applying to a history.
    if (options.history || options.historyColumn) {
        TakeHistory(options, positional);
        return options;
    }
    if (positional.empty()) throw UsageError("no save file given");
    if (positional.size() > 1) throw UsageError("more than one save file given");
    options.savePath = positional.front();
    return options;
}

namespace {

// The help text's lines are at most this long, and an option's description starts in this column.
constexpr std::size_t kHelpWidth = 79;
// "  --names FILE" is 14 characters and three blanks follow, which makes 17. The entries written
// out by hand in UsageText are aligned with literal blanks, so a change here has to be made there
// too.
constexpr std::size_t kHelpIndent = 17;

// An option of the help text: `option` and then `text`, wrapped at spaces into lines that start
// in the description's column.
std::string Described(std::string_view option, std::string_view text) {
    std::string out = "  " + std::string(option);
    // Where the current line begins in out; out.size() - lineStart is therefore the length of that
    // line so far.
    std::size_t lineStart = 0;
    for (;;) {
        // Pads to the description's column: "  --sort COL" has 12 characters and gets 5 blanks, a
        // continuation line has none and gets 17. The min keeps the unsigned subtraction from
        // wrapping around when an option is longer than the column.
        out.append(kHelpIndent - std::min(kHelpIndent, out.size() - lineStart), ' ');
        bool first = true;
        while (!text.empty()) {
            const std::size_t space = text.find(' ');
            const std::string_view word = text.substr(0, space);
            // The 1 is the blank before the word: at 70 characters a word of 8 still fits, as 79,
            // and one of 9 moves down. The first word of a line is placed however long it is, so
            // each round uses up text and the loop ends.
            if (!first && out.size() - lineStart + 1 + word.size() > kHelpWidth) break;
            if (!first) out += ' ';
            out += word;
            first = false;
            // Drops the word with the blank behind it; the last word has no blank, so the whole
            // rest goes.
            text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        }
        out += '\n';
        if (text.empty()) return out;
        // Set only after the line feed is added, so that the next line is measured from its own
        // first character.
        lineStart = out.size();
    }
}

std::string Header(int column) {
    return std::string(table::HeaderText(column));
}

// Follows kColumnCount, while the --sort error in ParseOptions spells out "0 to 11"; a new column
// means changing that message by hand.
std::string Last() {
    return std::to_string(table::kColumnCount - 1);
}

// The headers of the columns from `from` on: "A, B, C".
std::string Headers(int from) {
    std::string list;
    for (int col = from; col < table::kColumnCount; ++col) {
        list += (list.empty() ? "" : ", ") + Header(col);
    }
    return list;
}

// The search has no bound and relies on at least one column being a figure column, as does
// LastFigure.
int FirstFigure() {
    int col = 0;
    while (!table::IsFigureColumn(col)) ++col;
    return col;
}

int LastFigure() {
    int col = table::kColumnCount - 1;
    while (!table::IsFigureColumn(col)) --col;
    return col;
}

}  // namespace

// Entries that name columns go through Described, so their headers and numbers follow the table's
// definition and wrap anew when it changes. The others are wrapped by hand. Headers(1) leaves out
// column 0, whose header is empty.
std::string UsageText() {
    return "Usage: tovix-table [OPTIONS] SAVE\n"
           "       tovix-table --history [OPTIONS] SAVE...\n"
           "\n"
           "Prints the country table of the Europa Universalis save SAVE (.eug), as the\n"
           "viewer shows it.\n"
           "\n"
           "Options:\n"
           "  --names FILE   country-name table to read (default: config/text.csv in the\n"
           "                 program's folder or the one above it, else in the save's\n"
           "                 folder or the nearest folder above it that has one; without\n"
           "                 a table the names stay empty; an empty FILE reads none)\n"
           "  --mark TAG     mark the country TAG; marked countries come first (repeatable;\n"
           "                 letters compare without regard to case, a tag typed in UTF-8\n"
           "                 as the save's Windows-1252)\n" +
           Described("--sort COL", "press the header of column COL: 0 to " + Last() +
                                       " or a header text such as " + Headers(1) +
                                       "; pressing a column again reverses it (repeatable, "
                                       "applied in the order given)") +
           "  --decimal C    decimal symbol of Income and Inflation, no digit, sign or\n"
           "                 blank (default: \".\" with --tsv and --csv, the user's\n"
           "                 regional setting otherwise)\n" +
           Described("--since OLD",
                     "compare with OLD, an earlier save of the same game: after the table's "
                     "columns, Status (new or gone) and the change of each figure (" +
                         Header(FirstFigure()) + " change to " + Header(LastFigure()) +
                         " change, such as +100 or +1.25 %; empty when unchanged); countries "
                         "gone since OLD are listed at the end with their tag, name and "
                         "status") +
           "  --history      read every SAVE, saves of one game, and print the campaign\n"
           "                 over time: a line per save and country with the save's file\n"
           "                 name, its date, where the date is from (game or file), tag,\n"
           "                 name and every figure; the saves in the order of their game\n"
           "                 dates, or of their file times when one has no game date\n" +
           Described("--column COL", "with --history: the figure of column COL only (" +
                                         Header(FirstFigure()) + " to " + Header(LastFigure()) +
                                         ", or " + std::to_string(FirstFigure()) + " to " +
                                         std::to_string(LastFigure()) +
                                         "), a line per country and a column per save") +
           "  --tsv          tab-separated output; \\, tab, LF and CR inside a field are\n"
           "                 written as \\\\, \\t, \\n and \\r\n"
           "  --csv          comma-separated output (RFC 4180)\n"
           "  --json         JSON for data tools, texts in UTF-8 and every figure as the\n"
           "                 number read from the save, unrounded; also with --since\n"
           "                 and --history (not --column); see the manual page\n"
           "  --utf8         write tags and names as UTF-8 (converted from the save's\n"
           "                 code page, Windows-1252), also with --tsv and --csv\n"
           "  -h, --help     show this text\n"
           "  --version      show the program's version\n"
           "\n"
           "With --history, --sort, --mark and --since are refused. A save that is the\n"
           "same file or the same bytes as one before it is read once. When saves cannot\n"
           "be read, the others are printed, stderr lists those that failed, and the\n"
           "exit status is that of the first of them.\n"
           "\n"
           "Without --tsv or --csv the table is aligned for reading: texts are converted\n"
           "to the terminal's character set (the console's code page on Windows; UTF-8\n"
           "elsewhere, or the save's bytes under a locale of another 8-bit character\n"
           "set), and control characters are shown as \\xHH. With --tsv and --csv texts\n"
           "are the save's bytes, unconverted, unless --utf8 is given.\n"
           "\n"
           "A figure that the save writes as no number (nan, 1.2.3, -) counts as\n"
           "minus one (-1).\n"
           "\n"
           "Exit status: 0 table printed, also with a warning on stderr: the save\n"
           "skips countries, the name table given is missing or cannot be read,\n"
           "OLD is dated after SAVE, or no country has a tag of --mark; 1 error in\n"
           "the save's content (message on stderr), 2 missing file, a directory or\n"
           "not a save, 64 bad command line, 66 the save is there but cannot be\n"
           "opened or read (no permission, a FIFO, an I/O error, still being\n"
           "written), 71 out of memory or another failure of the system, 74 the\n"
           "table could not be written. With --since the same holds for OLD, and\n"
           "each message starts with the name of the file it is about.\n";
}

std::string VersionText() {
    return std::string("tovix-table (Tovix) ") + kVersion + "\n";
}

// Adds the program's name and the line ends, so the text of a UsageError carries neither.
std::string UsageErrorText(const std::string& error) {
    return "tovix-table: " + error + "\nTry 'tovix-table --help' for more information.\n";
}

}  // namespace tovix::command
