// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "savetext.h"

namespace tovix::save {

// A day of the game's calendar, as a save's header dates the save.
struct GameDate {
    int year = 0;   // 1 to 9999
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the month's last day (29 for February)

    friend auto operator<=>(const GameDate&, const GameDate&) = default;
};

// "YYYY-MM-DD", such as "1647-03-02".
std::string GameDateText(const GameDate& date);

// The most of a text that HeaderDate looks through: a header block that is longer (the game's
// own take a few hundred bytes) counts as one without a date.
inline constexpr std::size_t kHeaderDateLookLimit = std::size_t{64} << 10;

// The day of the save whose text is `text`: the `date` block that stands directly in its header
// block, the block that the header line "header = {" opens, as in
//   date = { year = 1647 month = march day = 2 }
// Year, month and day may come in any order; the month is its English name in any letter case
// or its number, and day 0 is the first of the month. Nothing is looked at beyond the header's
// closing brace, so the "startdate" and "date" blocks of the rest of the save never count.
// nullopt when the text does not start with the header line, the header holds no date block
// (or only one nested deeper), or the block is not a day of the calendar (no year or month, a
// month or day out of range, anything but "key = value" inside it).
std::optional<GameDate> HeaderDate(std::string_view text);

// HeaderDate of a text that may still be arriving: waits only until the header's date block or
// its end has arrived, or kHeaderDateLookLimit bytes. The text is not consumed.
std::optional<GameDate> HeaderDate(SaveText& text);

}  // namespace tovix::save
