// SPDX-License-Identifier: GPL-3.0-or-later
#include "scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "error.h"
#include "numbers.h"

namespace tovix::save {

namespace {

// Positions in the remaining text count from 1, as the keyword rules are stated; 0 means "not
// found". Nothing here survives a progress point: every step recomputes from the text.
using Pos = std::size_t;

// The keywords, each with its own memo slot in the save text.
struct Keyword {
    std::string_view text;
    std::size_t slot;
};
constexpr Keyword kCountry{"country = {", 0};
constexpr Keyword kTag{kColumns[static_cast<std::size_t>(ColumnIndex(Column::Tag))].keyword, 1};
constexpr Keyword kLevel{"level = ", 2};
constexpr std::size_t kFirstStepSlot = 3;

// The steps that read a country block after its tag, in their fixed order; each finds its
// keyword from the start of the text left.
struct Step {
    enum Kind {
        Integer,       // a whole number right after the keyword
        YesNo,         // true when the word after the keyword is "yes"
        Real,          // a decimal number right after the keyword
        RealThenPass,  // the same, and then the text up to it is passed
        Pass,          // the text up to the keyword's end is passed
        Level,         // the text up to the keyword's end is passed, then "level = " is read
    } kind;
    std::string_view keyword;
    int column = -1;  // the column whose field the step fills; -1 for a field no column shows
    std::int32_t TCountryRec::*integer = nullptr;
    double TCountryRec::*real = nullptr;
    bool TCountryRec::*flag = nullptr;
};

// A step that reads the field of a column, under the column's keyword.
template <typename Value>
constexpr Step ColumnStep(Step::Kind kind, Value TCountryRec::*field) {
    const int column = ColumnOfField(field);
    Step step{kind, kColumns[static_cast<std::size_t>(column)].keyword, column};
    if constexpr (std::is_same_v<Value, std::int32_t>) step.integer = field;
    if constexpr (std::is_same_v<Value, double>) step.real = field;
    return step;
}

constexpr Step kSteps[] = {
    ColumnStep(Step::Integer, &TCountryRec::BadBoy),
    {Step::YesNo, "major = ", -1, nullptr, nullptr, &TCountryRec::Major},
    ColumnStep(Step::RealThenPass, &TCountryRec::Treasury),
    ColumnStep(Step::Real, &TCountryRec::Income),
    ColumnStep(Step::Real, &TCountryRec::Inflation),
    {Step::Pass, "technology = {"},
    ColumnStep(Step::Level, &TCountryRec::Land),
    ColumnStep(Step::Level, &TCountryRec::Naval),
    ColumnStep(Step::Level, &TCountryRec::Stability),
    ColumnStep(Step::Level, &TCountryRec::Trade),
    ColumnStep(Step::Level, &TCountryRec::Infra),
};
constexpr std::size_t kStepCount = std::size(kSteps);
static_assert(kFirstStepSlot + kStepCount <= SaveText::kMemoSlots);

// Each column that the save holds under a keyword, but the tag, is read by one step, and each
// step's field has the kind of number that the step reads.
static_assert(
    [] {
        for (int c = 0; c < kColumnCount; ++c) {
            if (kColumns[static_cast<std::size_t>(c)].keyword.empty() ||
                c == ColumnIndex(Column::Tag))
                continue;
            int steps = 0;
            for (const Step& step : kSteps) steps += step.column == c ? 1 : 0;
            if (steps != 1) return false;
        }
        for (const Step& step : kSteps) {
            const bool integer = step.kind == Step::Integer || step.kind == Step::Level;
            const bool real = step.kind == Step::Real || step.kind == Step::RealThenPass;
            if (integer != (step.integer != nullptr) || real != (step.real != nullptr) ||
                (step.kind == Step::YesNo) != (step.flag != nullptr))
                return false;
        }
        return true;
    }(),
    "a column of the table is not read by one step of the scan, or a step reads the wrong kind");

// A tag is the three characters after "tag = ".
constexpr std::size_t kTagLength = 3;
constexpr std::string_view kExtracting = "Extracting ";
constexpr std::string_view kEllipsis = "...";

Pos Find(SaveText& text, const Keyword& keyword) {
    const std::size_t at = text.Find(keyword.text, keyword.slot);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The first position after the keyword. A keyword that does not occur counts as found at
// position 0, so its end is then its own length.
Pos End(SaveText& text, const Keyword& keyword) {
    return Find(text, keyword) + keyword.text.size();
}

bool IsNumberChar(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}
bool IsWordChar(char c) {
    return c >= 'a' && c <= 'z';
}

// The run of characters of one class from position i on. Every position examined, including the
// one that ends the run, must lie within the text.
template <typename Class>
std::string_view Token(SaveText& text, Pos i, Class inClass) {
    if (i < 1) ThrowRangeCheck();
    std::string_view rest = text.Remaining();
    for (std::size_t j = i - 1;; ++j) {
        while (j >= rest.size()) {
            if (!text.More()) ThrowRangeCheck();
            rest = text.Remaining();
        }
        if (!inClass(rest[j])) return rest.substr(i - 1, j - (i - 1));
    }
}

std::int32_t IntegerAt(SaveText& text, const Keyword& keyword) {
    return StrToInt(Token(text, End(text, keyword), IsNumberChar));
}

double RealAt(SaveText& text, Pos i) {
    return ParseReal(Token(text, i, IsNumberChar));
}

// Consume(n) at a step that may pass over later blocks: counts the "country = {" in the text
// removed. Their countries are then not reported by themselves.
void ConsumeCountingCountries(SaveText& text, Pos n, std::size_t* skipped) {
    const std::size_t count = text.ConsumeCounting(n, kCountry.text, kCountry.slot);
    if (skipped) *skipped += count;
}

// Step I of kSteps, with its keyword in memo slot kFirstStepSlot + I.
template <std::size_t I>
void RunStep(SaveText& text, TCountryRec& rec, std::size_t* skipped) {
    constexpr Step step = kSteps[I];
    constexpr Keyword keyword{step.keyword, kFirstStepSlot + I};
    if constexpr (step.kind == Step::Integer) {
        rec.*step.integer = IntegerAt(text, keyword);
    } else if constexpr (step.kind == Step::YesNo) {
        rec.*step.flag = Token(text, End(text, keyword), IsWordChar) == "yes";
    } else if constexpr (step.kind == Step::Real) {
        rec.*step.real = RealAt(text, End(text, keyword));
    } else if constexpr (step.kind == Step::RealThenPass) {
        const Pos e = End(text, keyword);
        rec.*step.real = RealAt(text, e);
        ConsumeCountingCountries(text, e, skipped);
    } else if constexpr (step.kind == Step::Pass) {
        ConsumeCountingCountries(text, End(text, keyword), skipped);
    } else {
        static_assert(step.kind == Step::Level);
        ConsumeCountingCountries(text, End(text, keyword), skipped);
        rec.*step.integer = IntegerAt(text, kLevel);
    }
}

}  // namespace

std::string SkippedCountriesWarning(std::size_t skipped) {
    return std::to_string(skipped) + (skipped == 1 ? " country block" : " country blocks") +
           " skipped: the save is not in the expected order";
}

std::vector<std::string> TextEndWarnings(const TextEnd& end) {
    std::vector<std::string> warnings;
    if (end.insideBlock) {
        warnings.emplace_back(
            "the save ends inside a block: it was cut short, and the table may lack countries");
    }
    if (end.nulAt && end.bytesAfterNul) {
        warnings.push_back("a NUL byte at offset " + std::to_string(*end.nulAt) +
                           " ends the save's text: the bytes after it are left out");
    }
    return warnings;
}

bool ScanNextCountry(SaveText& text, TCountryRec& rec, const ScanContext& ctx,
                     std::size_t* skipped) {
    ctx.progress.SetStatus("Finding Country ...");
    ctx.progress.ProcessEvents();

    const Pos p = Find(text, kCountry);
    if (p == 0) return false;
    // Removes the text before the keyword and the keyword's first character.
    text.Consume(p);

    {
        const Pos t = End(text, kTag);
        text.Want(t - 1 + kTagLength);
        const std::string_view rest = text.Remaining();
        rec.Tag.assign(t - 1 < rest.size() ? rest.substr(t - 1, kTagLength) : std::string_view());
    }
    rec.Name = ctx.names.Lookup(rec.Tag);
    rec.Marked = ctx.marked.Contains(rec.Tag);

    {
        // Composed in place: a string of this length would cost an allocation per country.
        std::array<char, kExtracting.size() + kTagLength + kEllipsis.size()> status;
        char* end = std::copy(kExtracting.begin(), kExtracting.end(), status.data());
        end = std::copy(rec.Tag.begin(), rec.Tag.end(), end);
        end = std::copy(kEllipsis.begin(), kEllipsis.end(), end);
        ctx.progress.SetStatus(
            std::string_view(status.data(), static_cast<std::size_t>(end - status.data())));
    }
    ctx.progress.ProcessEvents();

    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (RunStep<I>(text, rec, skipped), ...);
    }
    (std::make_index_sequence<kStepCount>());
    return true;
}

namespace {

// Doubling the record list copies every record into fresh memory about twice over, and on a
// save of many small countries that memory costs more than scanning them. So once this many
// countries have been read, the list makes room at once for as many more as the rest of the
// text holds at the rate of text per country seen so far (with an eighth to spare, and at most
// kMaxRoomFactor times the countries so far). An estimate that falls short simply lets the list
// double again from there; room that stays unused is never touched.
constexpr std::size_t kCountriesBeforeEstimate = 1024;
constexpr std::size_t kMaxRoomFactor = 32;

// Called when `records` is full. `scanned` is the length of text taken by the countries after the
// first, `remaining` the length of the text still to scan.
void MakeRoom(std::vector<TCountryRec>& records, std::size_t scanned, std::size_t remaining) {
    const std::size_t count = records.size();
    if (count < kCountriesBeforeEstimate || scanned == 0) return;
    const double perByte = static_cast<double>(count - 1) / static_cast<double>(scanned);
    const double more = perByte * static_cast<double>(remaining) * 1.125 + 16;
    const double limit = static_cast<double>(count) * (kMaxRoomFactor - 1);
    const auto room = count + static_cast<std::size_t>(std::min(more, limit));
    if (room > 2 * count) records.reserve(room);
}

}  // namespace

ScanResult ScanAllCountries(SaveText& text, CountryList& countries, const ScanContext& ctx) {
    countries.Clear();
    std::vector<TCountryRec>& records = countries.Records();
    TCountryRec working;
    std::size_t lengthAfterFirst = 0;
    ScanResult result;
    result.date = HeaderDate(text);
    while (ScanNextCountry(text, working, ctx, &result.skippedCountries)) {
        if (records.empty()) lengthAfterFirst = text.ExpectedLength();
        if (records.size() == records.capacity()) {
            MakeRoom(records, lengthAfterFirst - text.ExpectedLength(), text.ExpectedLength());
        }
        countries.Append(working);
    }
    return result;
}

}  // namespace tovix::save
