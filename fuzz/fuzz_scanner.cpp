// SPDX-License-Identifier: GPL-3.0-or-later
// The country scanner over arbitrary text, run until it reports no further country or raises.
//
// Properties: only tovix::save::Error escapes, with one of the scanner's three messages; every call
// that reports a country consumes text and leaves a suffix of what was there; a call that
// reports none leaves text and record alone; and every result (record, progress texts,
// remaining text, error message) equals that of a plain model that erases consumed text from the
// front of a string. Each input is scanned as it is and, when it has lines, once more in the
// normalised form that a load produces.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "fuzzcheck.h"
#include "save/error.h"
#include "save/numbers.h"
#include "save/scanner.h"

namespace {

using tovix::fuzz::Escape;
using tovix::save::TCountryRec;

// A fixed set that matches regardless of case, because the tag is folded before it is compared
// with lower-case literals. The entry with CR LF can be hit because a tag is simply the three
// characters after "tag = ", so a one-letter tag at the end of a line takes the line end with it.
class Tags final : public tovix::save::TagSet {
public:
    bool Contains(std::string_view tag) const override {
        const auto& fold = tovix::save::AsciiCaseFold::Instance();
        const std::string folded = fold.Fold(tag);
        return folded == "swe" || folded == "a\r\n";
    }
};

// Status texts and event calls go into one list, so their relative order is compared along with
// the texts.
class Log final : public tovix::save::Progress {
public:
    void SetStatus(std::string_view text) override { entries.emplace_back(text); }
    void ProcessEvents() override { entries.emplace_back("<events>"); }
    std::vector<std::string> entries;
};

// One call's outcome: a country (rec), none, or an error message.
struct Outcome {
    enum Kind { kCountry, kNone, kError } kind = kNone;
    TCountryRec rec;
    std::string message;
    std::string remaining;
    std::vector<std::string> log;
};

// The model: the steps of a scan on a plain string from whose front consumed text is erased.
class Model {
public:
    // The text is the model's own copy, but names and tags are held by reference and must outlive
    // the model.
    Model(std::string text, const tovix::save::CountryNames& names, const Tags& tags)
        : text_(std::move(text)), names_(names), tags_(tags) {}

    // Step writes straight into out.rec, so when it raises, the fields set before the error stay
    // in the outcome. The remaining text is likewise taken after a partial scan, which lets the
    // caller compare both sides even on errors.
    Outcome Next(const TCountryRec& working) {
        Outcome out;
        out.rec = working;
        try {
            out.kind = Step(out.rec, out.log) ? Outcome::kCountry : Outcome::kNone;
        } catch (const tovix::save::Error& e) {
            out.kind = Outcome::kError;
            out.message = e.what();
        }
        out.remaining = text_;
        return out;
    }

private:
    // Position of the keyword counted from 1, 0 when absent.
    std::size_t Pos(std::string_view keyword) const {
        const std::size_t at = text_.find(keyword);
        return at == std::string::npos ? 0 : at + 1;
    }
    // Position just after the keyword, counted from 1. When the keyword is absent, Pos gives 0 and
    // the result is the keyword's length: without "tag = " the reading starts at the sixth
    // character of whatever is left, and no error is raised here.
    std::size_t End(std::string_view keyword) const { return Pos(keyword) + keyword.size(); }

    // Collects characters from position `from` until one falls outside the class. A token that
    // runs into the end of the text raises: with "badboy = 12" as the very end, '1' and '2' are
    // taken and the next position is out of range. If the first character is already outside the
    // class, the token is empty.
    template <typename InClass>
    std::string Token(std::size_t from, InClass inClass) const {
        std::string token;
        for (std::size_t at = from;; ++at) {
            if (at < 1 || at > text_.size()) tovix::save::ThrowRangeCheck();
            const char c = text_[at - 1];
            if (!inClass(c)) return token;
            token += c;
        }
    }
    // No '+' and no exponent letter, so "1e5" yields "1" and "+3" yields an empty token. A '-' is
    // taken at any place, so "1-2" goes whole to the conversion.
    static bool IsNumber(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }
    static bool IsWord(char c) { return c >= 'a' && c <= 'z'; }

    void Consume(std::size_t n) { text_.erase(0, n); }

    std::int32_t Integer(std::string_view keyword) const {
        return tovix::save::StrToInt(Token(End(keyword), IsNumber));
    }

    bool Step(TCountryRec& rec, std::vector<std::string>& log) {
        log.emplace_back("Finding Country ...");
        log.emplace_back("<events>");
        const std::size_t p = Pos("country = {");
        if (p == 0) return false;
        // p counts from 1, so this erases through the keyword's first letter and leaves "ountry =
        // {". That is enough to keep the next call from finding the same country again.
        Consume(p);
        const std::size_t t = End("tag = ");
        // The guard covers a keyword that ends the text, where substr could throw
        // std::out_of_range; the tag is then empty. Near the end a tag may be shorter than three
        // characters.
        rec.Tag = t <= text_.size() ? text_.substr(t - 1, 3) : std::string();
        rec.Name = names_.Lookup(rec.Tag);
        rec.Marked = tags_.Contains(rec.Tag);
        log.push_back("Extracting " + rec.Tag + "...");
        log.emplace_back("<events>");
        rec.BadBoy = Integer("badboy = ");
        rec.Major = Token(End("major = "), IsWord) == "yes";
        const std::size_t e = End("treasury = ");
        rec.Treasury = tovix::save::ParseReal(Token(e, IsNumber));
        // Consuming up to End also drops the character at that position, so the number must be
        // read first. With "treasury = 12.5" at the front, e is 12, the token starts at '1', and
        // "2.5" is left afterwards.
        Consume(e);
        rec.Income = tovix::save::ParseReal(Token(End(" income = "), IsNumber));
        rec.Inflation = tovix::save::ParseReal(Token(End("inflation = "), IsNumber));
        // Several blocks hold a "level = ", and a search takes the first one left in the text.
        // Cutting the text at each block's opening in turn makes the next search find that block's
        // level, so the order of these steps matters.
        Consume(End("technology = {"));
        Consume(End("land = {"));
        rec.Land = Integer("level = ");
        Consume(End("naval = {"));
        rec.Naval = Integer("level = ");
        Consume(End("stability = {"));
        rec.Stability = Integer("level = ");
        Consume(End("trade = {"));
        rec.Trade = Integer("level = ");
        Consume(End("infra = {"));
        rec.Infra = Integer("level = ");
        return true;
    }

    std::string text_;
    const tovix::save::CountryNames& names_;
    const Tags& tags_;
};

std::string Describe(const Outcome& o) {
    switch (o.kind) {
        case Outcome::kCountry:
            return "country " + Escape(o.rec.Tag) + " bb " + std::to_string(o.rec.BadBoy) + ", " +
                   std::to_string(o.remaining.size()) + " bytes left";
        case Outcome::kNone:
            return "no country, " + std::to_string(o.remaining.size()) + " bytes left";
        case Outcome::kError:
            return "error " + Escape(o.message);
    }
    return {};
}

// Compares the bytes, so 0.0 and -0.0 differ while two NaNs with the same bits are equal, unlike
// with ==.
bool SameBits(double a, double b) {
    return std::string_view(reinterpret_cast<const char*>(&a), sizeof a) ==
           std::string_view(reinterpret_cast<const char*>(&b), sizeof b);
}

// Every field that a column shows, figures bit for bit, and Major.
bool SameRecord(const TCountryRec& a, const TCountryRec& b) {
    for (const tovix::save::ColumnFacts& column : tovix::save::kColumns) {
        const bool same = std::visit(
            [&](auto field) {
                // A column with no record field behind it has nothing to compare.
                if constexpr (std::is_same_v<decltype(field), std::monostate>) {
                    return true;
                } else if constexpr (std::is_same_v<decltype(field), double TCountryRec::*>) {
                    return SameBits(a.*field, b.*field);
                } else {
                    return a.*field == b.*field;
                }
            },
            column.field);
        if (!same) return false;
    }
    return a.Major == b.Major;
}

void ScanAndCompare(const std::string& input, const tovix::save::CountryNames& names) {
    const Tags tags;
    Log log;
    const tovix::save::ScanContext ctx{names, tags, log};
    Model model(input, names, tags);

    tovix::save::SaveText text;
    text.Assign(input);

    // Every field set to something no scan produces on its own, so that a field left unset by a
    // reported country shows up.
    TCountryRec working;
    for (const tovix::save::ColumnFacts& column : tovix::save::kColumns) {
        std::visit(
            [&working](auto field) {
                using Field = decltype(field);
                // The branches are chosen at compile time from the member's type, since each value
                // fits only its own kind of field. The last one takes the text fields and skips
                // columns without a field.
                if constexpr (std::is_same_v<Field, bool TCountryRec::*>) {
                    working.*field = true;
                } else if constexpr (std::is_same_v<Field, std::int32_t TCountryRec::*>) {
                    working.*field = 0x5A5A5A5A;
                } else if constexpr (std::is_same_v<Field, double TCountryRec::*>) {
                    working.*field = 12345.678;
                } else if constexpr (!std::is_same_v<Field, std::monostate>) {
                    working.*field = "<unset>";
                }
            },
            column.field);
    }
    working.Major = true;

    for (;;) {
        const Outcome want = model.Next(working);
        // A view into the scanner's own buffer, compared by address after the call. The suffix
        // check therefore also requires that a scan moves only the front and leaves the bytes
        // where they are.
        const std::string_view before = text.Remaining();
        Outcome got;
        got.rec = working;
        // Each call's log is compared on its own, as the model starts a fresh one per call.
        log.entries.clear();
        try {
            got.kind = tovix::save::ScanNextCountry(text, got.rec, ctx) ? Outcome::kCountry
                                                                        : Outcome::kNone;
        } catch (const tovix::save::Error& e) {
            got.kind = Outcome::kError;
            got.message = e.what();
        } catch (const std::exception& e) {
            tovix::fuzz::Fail("an exception other than tovix::save::Error escaped the scanner",
                              std::string(e.what()) + " on " + Escape(input));
        }
        got.remaining = std::string(text.Remaining());
        got.log = log.entries;

        const std::string_view after = text.Remaining();
        FUZZ_CHECK(after.size() <= before.size() &&
                       after.data() + after.size() == before.data() + before.size(),
                   "the remaining text is not a suffix of what was there", Escape(input));
        FUZZ_CHECK(got.kind == want.kind && got.message == want.message &&
                       got.remaining == want.remaining && SameRecord(got.rec, want.rec) &&
                       got.log == want.log,
                   "scanner and model disagree",
                   Escape(input) + "\n  got: " + Describe(got) + "\n  want: " + Describe(want));
        switch (got.kind) {
            case Outcome::kCountry:
                // This also makes the loop end: the remaining text shrinks with every reported
                // country.
                FUZZ_CHECK(after.size() < before.size(), "a reported country consumed nothing",
                           Escape(input));
                FUZZ_CHECK(got.rec.Tag.size() <= 3, "tag longer than three characters",
                           Escape(input));
                // The next call starts from this record on both sides, so a call that finds
                // nothing must hand it back unchanged.
                working = got.rec;
                break;
            case Outcome::kNone:
                FUZZ_CHECK(after.size() == before.size() && SameRecord(got.rec, working),
                           "no country, yet text or record changed", Escape(input));
                return;
            case Outcome::kError:
                FUZZ_CHECK(tovix::fuzz::IsScannerMessage(got.message), "unexpected error message",
                           Escape(got.message) + " on " + Escape(input));
                return;
        }
    }
}

// Built once and shared by all runs. "SWE" and "swe" are the same key without regard to case, so
// the first entry has to win; the key with CR LF gives a name to a tag cut across a line end.
const tovix::save::CountryNames& Names() {
    static const tovix::save::CountryNames names = [] {
        tovix::save::CountryNames n;
        for (const char* entry : {"SWE=Sverige", "swe=Second", "ABC=Alpha", "A\r\n=Broken"}) {
            n.Append(entry);
        }
        return n;
    }();
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(tovix::fuzz::AsText(data, size));
    ScanAndCompare(input, Names());

    // NormaliseLines works in place, hence the copy. The two passes can differ: "tag = A", LF, "}"
    // gives the tag "A", LF, "}" as it is, but "A", CR, LF once normalised, which the tag set and
    // the name table both know.
    std::string normalised = input;
    if (tovix::save::NormaliseLines(normalised)) ScanAndCompare(normalised, Names());
    return 0;
}
