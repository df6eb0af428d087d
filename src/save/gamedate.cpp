// SPDX-License-Identifier: GPL-3.0-or-later
#include "gamedate.h"

#include <array>
#include <cstdio>

namespace tovix::save {

namespace {

// What a look at the text so far found.
enum class Look {
    Date,      // the header's date block, valid
    NoDate,    // the header ended, or its date block is no valid day
    NeedMore,  // the text so far ends before either
};

// The tokens of the game's text format: words (quoted or bare), "=", "{" and "}"; blanks and
// "#" comments to the line's end between them.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    // The next token; false when the text ends before a whole one (a word that reaches the end
    // of the text may go on in what has not arrived yet).
    bool Next(std::string_view& token) {
        for (;;) {
            while (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) <= ' ') ++at_;
            if (at_ >= text_.size()) return false;
            if (text_[at_] != '#') break;
            while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
        }
        const char c = text_[at_];
        if (c == '=' || c == '{' || c == '}') {
            token = text_.substr(at_++, 1);
            return true;
        }
        if (c == '"') {
            const std::size_t close = text_.find('"', at_ + 1);
            if (close == std::string_view::npos) return false;
            token = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return true;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) > ' ' &&
               std::string_view("={}#\"").find(text_[at_]) == std::string_view::npos) {
            ++at_;
        }
        if (at_ >= text_.size()) return false;
        token = text_.substr(start, at_ - start);
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A number of one to four decimal digits; -1 for any other text.
int SmallNumber(std::string_view text) {
    if (text.empty() || text.size() > 4) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A month by its number or its English name in any letter case; 0 for anything else.
int MonthOf(std::string_view text) {
    const int number = SmallNumber(text);
    if (number >= 0) return number >= 1 && number <= 12 ? number : 0;
    for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
        const std::string_view name = kMonthNames[m];
        if (name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            const char c =
                text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
            same = c == name[i];
        }
        if (same) return static_cast<int>(m) + 1;
    }
    return 0;
}

// The inside of a date block, after its "{", up to and with its "}".
Look DateBlock(Tokens& tokens, GameDate& date) {
    int year = -1, month = -1, day = -1;
    for (;;) {
        std::string_view key, equals, value;
        if (!tokens.Next(key)) return Look::NeedMore;
        if (key == "}") break;
        if (key == "=" || key == "{") return Look::NoDate;
        if (!tokens.Next(equals) || !tokens.Next(value)) return Look::NeedMore;
        if (equals != "=" || value == "=" || value == "{" || value == "}") return Look::NoDate;
        if (key == "year") {
            year = SmallNumber(value);
        } else if (key == "month") {
            month = MonthOf(value);
        } else if (key == "day") {
            day = SmallNumber(value);
        }
    }
    if (year < 1 || month < 1 || day < 0) return Look::NoDate;
    if (day == 0) day = 1;
    if (day > kMonthDays[static_cast<std::size_t>(month - 1)]) return Look::NoDate;
    date = {year, month, day};
    return Look::Date;
}

Look LookForDate(std::string_view text, GameDate& date) {
    const std::size_t lineEnd = text.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos) return Look::NeedMore;
    if (!HasSaveHeader(text)) return Look::NoDate;
    Tokens tokens(text.substr(lineEnd));
    int depth = 1;     // inside the header block
    int seenDate = 0;  // 1 after "date" at the header's level, 2 after "date ="
    std::string_view token;
    while (tokens.Next(token)) {
        if (seenDate == 2 && token == "{") return DateBlock(tokens, date);
        seenDate = seenDate == 1 && token == "=" ? 2 : 0;
        if (token == "{") {
            ++depth;
        } else if (token == "}") {
            if (--depth == 0) return Look::NoDate;
        } else if (depth == 1 && token == "date") {
            seenDate = 1;
        }
    }
    return Look::NeedMore;
}

}  // namespace

std::string GameDateText(const GameDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::optional<GameDate> HeaderDate(std::string_view text) {
    GameDate date;
    if (text.size() > kHeaderDateLookLimit) text = text.substr(0, kHeaderDateLookLimit);
    return LookForDate(text, date) == Look::Date ? std::optional<GameDate>(date) : std::nullopt;
}

std::optional<GameDate> HeaderDate(SaveText& text) {
    for (;;) {
        std::string_view arrived = text.Remaining();
        if (arrived.size() > kHeaderDateLookLimit)
            arrived = arrived.substr(0, kHeaderDateLookLimit);
        GameDate date;
        const Look look = LookForDate(arrived, date);
        if (look == Look::Date) return date;
        if (look == Look::NoDate || arrived.size() >= kHeaderDateLookLimit || !text.More()) {
            return std::nullopt;
        }
    }
}

}  // namespace tovix::save
