// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/historychart.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tovix::table {

namespace {

// The place of grid column `column` among the figures; -1 for a column that is none.
int FigureIndex(int column) {
    const auto at = std::find(kFigureColumns.begin(), kFigureColumns.end(), column);
    return at == kFigureColumns.end() ? -1 : static_cast<int>(at - kFigureColumns.begin());
}

}  // namespace

std::vector<HistorySeries> ChartSeries(const History& history, int column,
                                       const save::TagSet& marked) {
    const int figure = FigureIndex(column);
    const std::vector<HistorySave>& saves = history.Saves();
    if (figure < 0 || saves.empty()) return {};
    // As the cell shows it: a share as a percentage.
    const double scale = FactsOf(column)->percent ? 100 : 1;

    // Every country of the history, in the order they first appear. The tags are looked up as
    // views of the history's own strings, and the name of a series is taken once, from the
    // latest save that lists it.
    std::vector<HistorySeries> all;
    std::vector<const HistoryCountry*> latestOf;
    std::unordered_map<std::string_view, std::size_t> seriesOf;
    seriesOf.reserve(saves.back().countries.size());
    for (std::size_t s = 0; s < saves.size(); ++s) {
        for (const HistoryCountry& country : saves[s].countries) {
            auto [at, added] = seriesOf.try_emplace(country.tag, all.size());
            if (added) {
                all.push_back({country.tag, {}, {}});
                latestOf.push_back(nullptr);
            }
            HistorySeries& series = all[at->second];
            // A tag listed twice in one save: the first.
            if (!series.points.empty() && series.points.back().save == s) continue;
            latestOf[at->second] = &country;
            series.points.push_back({s, scale * country.figures[static_cast<std::size_t>(figure)]});
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) all[i].name = latestOf[i]->name;

    const std::size_t latest = saves.size() - 1;
    const auto inLatest = [latest](const HistorySeries& s) {
        return s.points.back().save == latest;
    };
    // Highest in the latest save first; the others after them, as they first appeared.
    std::stable_sort(all.begin(), all.end(), [&](const HistorySeries& a, const HistorySeries& b) {
        if (inLatest(a) != inLatest(b)) return inLatest(a);
        return inLatest(a) && a.points.back().value > b.points.back().value;
    });
    std::vector<HistorySeries> shown;
    std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
                 [&](const HistorySeries& s) { return marked.Contains(s.tag); });
    if (!shown.empty()) return shown;
    for (HistorySeries& s : all) {
        if (shown.size() == kChartedByDefault || !inLatest(s)) break;
        shown.push_back(std::move(s));
    }
    return shown;
}

std::vector<StyledSeries> ChartStyles::Lines(std::vector<HistorySeries> series) {
    std::array<std::size_t, kChartColours.size()> shown{};
    for (const HistorySeries& s : series) {
        const auto at = given_.find(s.tag);
        if (at != given_.end()) ++shown[at->second.colour];
    }
    for (const HistorySeries& s : series) {
        if (given_.count(s.tag)) continue;
        std::size_t colour = 0;
        for (std::size_t c = 1; c < kChartColours.size(); ++c) {
            if (std::make_pair(shown[c], uses_[c]) < std::make_pair(shown[colour], uses_[colour])) {
                colour = c;
            }
        }
        given_.emplace(s.tag, Given{colour, given_.size()});
        ++shown[colour];
        ++uses_[colour];
    }
    std::vector<StyledSeries> lines;
    lines.reserve(series.size());
    for (HistorySeries& s : series) {
        const std::size_t colour = given_.at(s.tag).colour;
        lines.push_back({std::move(s), {colour, 0}});
    }
    const auto order = [this](const StyledSeries& line) {
        return given_.at(line.series.tag).order;
    };
    std::sort(lines.begin(), lines.end(),
              [&](const StyledSeries& a, const StyledSeries& b) { return order(a) < order(b); });
    // Lines of one colour: dashed in the order in which they got it.
    std::array<std::size_t, kChartColours.size()> dashes{};
    for (StyledSeries& line : lines) {
        line.style.dash = dashes[line.style.colour]++ % kChartDashes;
    }
    return lines;
}

double DayNumber(const save::GameDate& date) {
    // Days from civil (H. Hinnant's algorithm), counted from 0001-01-01.
    const long long y = date.year - (date.month <= 2 ? 1 : 0);
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    const long long mp = (date.month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + date.day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 306);
}

save::GameDate DateOfDay(long long dayNumber) {
    const long long z = dayNumber + 306;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    save::GameDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

double ChartTime(const HistorySave& save, HistoryOrder order) {
    if (order == HistoryOrder::GameDate && save.gameDate) return DayNumber(*save.gameDate);
    return static_cast<double>(save.fileTime) / 1e9;
}

}  // namespace tovix::table
