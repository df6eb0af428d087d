// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/celltext.h"

namespace tovix::view {

class CountryGrid;
class CountryModel;

using ColumnWidths = std::array<int, save::kColumnCount>;

// The widths of texts in one font, each text measured once: a table rebuilt from a save that
// changed a little, or the same table read again, measures only the texts it has not had before.
// A text's width is its horizontal advance in the font, as QFontMetrics gives it; measuring is
// the costly part, some hundreds of texts per millisecond.
class TextWidths {
public:
    // The width of `bytes` (text in the game's code page) in `font`; a font other than the one
    // measured so far forgets every width measured.
    int Width(std::string_view bytes, const QFont& font);
    // The largest width among `texts` (distinct texts in the game's code page), the same as
    // measuring every one of them gives. Of many texts not measured before, only those are
    // measured whose width, added up from the advances of their characters and the kerning of
    // each pair of them, comes within kSlack pixels of the widest measured; the others are
    // narrower by more than that sum can be off (its rounding, half a pixel, and shaping beyond
    // pairs of Latin letters, which Latin fonts do not do). A width beyond kWidestText counts as
    // kWidestText, and once a text reaches it no other is measured: many names that run on for
    // thousands of characters cost the measure of one.
    int Widest(const std::vector<std::string_view>& texts, const QFont& font);
    // The widest a column's text counts: wider than any screen.
    static constexpr int kWidestText = 8192;
    // Forgets the widths when more than `limit` are known, so that a long session of refreshes,
    // each bringing new figures, does not keep every text it ever showed.
    void Trim(std::size_t limit);

    // Below this many texts not measured before, each of them is measured.
    static constexpr std::size_t kMeasureAll = 256;
    // How far the sum of advances may fall short of a width, with room to spare.
    static constexpr double kSlack = 3.0;

private:
    void UseFont(const QFont& font);
    int Measure(std::string_view bytes);
    // The width added up from advances and pairs, or nothing for a text with characters that
    // shaping may join or move (beyond the Latin letters).
    std::optional<double> Estimate(const QString& text);

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    QFont font_;
    std::optional<QFontMetrics> metrics_;
    std::optional<QFontMetricsF> exact_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> known_;
    std::unordered_map<char16_t, double> advances_;
    std::unordered_map<std::uint32_t, double> kerning_;
};

// Column widths in pixels, not counting the 1-pixel grid line: 18 for the mark column (room for
// the 16-pixel glyph and an edge on either side), and for every other column 8 plus its widest
// text, header included, measured in `font` made bold. `widths` keeps what was measured for the
// next table.
ColumnWidths MeasureColumns(const CountryModel& model, QFont font, TextWidths& widths);

// The width the grid needs for `widths`: the fixed columns, then the scrollable columns from
// `firstScrollable` on, each with its grid line; as soon as the sum exceeds `clientWidth` by more
// than one pixel, the grid takes the client width.
int GridWidth(const ColumnWidths& widths, int clientWidth,
              int firstScrollable = save::kFixedColumns);

// Fits the grid's columns to the texts it shows and returns the width the grid needs (see
// GridWidth), measured against the client width the grid has with the columns fitted: inside
// its frame, less the vertical scroll bar when its rows need one.
int FitColumns(CountryGrid& grid);

}  // namespace tovix::view
