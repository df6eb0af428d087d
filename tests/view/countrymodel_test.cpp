// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/countrymodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QSignalSpy>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/columnsizing.h"
#include "view/textcodec.h"

namespace tovix::view {
namespace {

save::CountryList List(std::initializer_list<const char*> tags) {
    save::CountryList list;
    for (const char* tag : tags) {
        save::TCountryRec rec;
        rec.Tag = tag;
        rec.Name = std::string("Name of ") + tag;
        rec.Major = tag[0] == 'S';
        rec.Marked = tag[0] == 'D';
        rec.Inflation = 0.1234;
        list.Append(rec);
    }
    return list;
}

TEST(CountryModel, FillKeepsRowPositionsAndServesEveryRole) {
    CountryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.Fill(List({"SWE", "DAN"}), ',');
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Text(0, save::ColumnIndex(save::Column::Inflation)), "12,34 %");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "Name of SWE");
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.data(model.index(1, 3), Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(model.data(model.index(1, 0), CountryModel::MarkedRole).toBool());
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsSelectable) << "fixed column";
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "BB");

    model.Fill(List({"NOR", "SWE", "\xC5LA"}), '.');
    model.Fill(List({}), '.');
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0) << "rows are inserted and removed, never reset";
}

// The widest text found with most texts only added up from their characters is the one that
// measuring every text finds: tags of every three letters, names with accents, apostrophes and
// letters that some fonts join, and figures; in the grid font and in a larger one.
TEST(TextWidths, TheWidestIsTheOneMeasuringEveryTextFinds) {
    std::vector<std::vector<std::string>> columns(3);
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b)
            for (char c = 'A'; c <= 'Z'; ++c) columns[0].push_back({a, b, c});
    const std::string letters = "abcdefghijklmnopqrstuvwxyz fiflffWAVTy'.-\xE9\xE8\xF6\xC5\xDF\xE6";
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 5000; ++i) {
        std::string name(1, static_cast<char>('A' + next() % 26));
        for (std::uint32_t n = 2 + next() % 12; n > 0; --n)
            name += letters[next() % letters.size()];
        columns[1].push_back(name);
    }
    for (int i = 0; i < 5000; ++i) {
        const std::int32_t value = static_cast<std::int32_t>(next() % 2000001) - 1000000;
        columns[2].push_back(std::to_string(value / 100) + "." +
                             std::to_string(std::abs(value % 100)) + " %");
    }
    QFont large = CountryModel::GridFont();
    large.setPixelSize(23);
    for (const QFont& font : {CountryModel::GridFont(), large}) {
        const QFontMetrics metrics(font);
        TextWidths widths;
        for (std::vector<std::string>& texts : columns) {
            std::sort(texts.begin(), texts.end());
            texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
            int measured = 0;
            for (const std::string& text : texts) {
                measured = std::max(measured, metrics.horizontalAdvance(DecodeSystemText(text)));
            }
            const std::vector<std::string_view> views(texts.begin(), texts.end());
            EXPECT_EQ(widths.Widest(views, font), measured) << texts.front();
            // Again, with the widths measured the first time known.
            EXPECT_EQ(widths.Widest(views, font), measured) << texts.front();
        }
    }
}

// Column widths follow the table and the font: a wider text in a later table widens its column,
// a larger font widens every column, and a table of the first font again gives its widths.
TEST(TextWidths, ColumnsFollowTheTableAndTheFont) {
    CountryModel model;
    TextWidths widths;
    model.Fill(List({"SWE", "DAN"}), '.');
    const ColumnWidths first = MeasureColumns(model, CountryModel::GridFont(), widths);
    save::CountryList wider = List({"SWE", "DAN"});
    wider.Item(1).Name = "Name of a much longer country";
    model.Fill(wider, '.');
    const ColumnWidths second = MeasureColumns(model, CountryModel::GridFont(), widths);
    const int name = save::ColumnIndex(save::Column::Country);
    EXPECT_GT(second[name], first[name]);
    const QFontMetrics metrics(CountryModel::GridFont());
    EXPECT_EQ(second[name],
              8 + metrics.horizontalAdvance(QStringLiteral("Name of a much longer country")));
    QFont large = CountryModel::GridFont();
    large.setPixelSize(23);
    const ColumnWidths big = MeasureColumns(model, large, widths);
    for (int c = 1; c < save::kColumnCount; ++c) EXPECT_GT(big[c], second[c]) << c;
    model.Fill(List({"SWE", "DAN"}), '.');
    EXPECT_EQ(MeasureColumns(model, CountryModel::GridFont(), widths), first);
}

// A name that runs on for a megabyte, carried by many countries: the grid lays out and measures
// its first kLongestShownText bytes, and fits its column to no more than kWidestText pixels of
// them, wider than any screen, while copying takes all of it.
TEST(TextWidths, ARunOnNameIsShownAndMeasuredByItsFirstPart) {
    const std::string runOn(1 << 20, 'n');
    save::CountryList list;
    for (int i = 0; i < 200; ++i) {
        save::TCountryRec rec;
        rec.Tag = "LON";
        rec.Name = i == 0 ? save::SharedName(runOn) : list.Item(0).Name;
        list.Append(rec);
    }
    CountryModel model;
    model.Fill(list, '.');
    const int name = save::ColumnIndex(save::Column::Country);
    const QString shown = model.data(model.index(199, name)).toString();
    EXPECT_EQ(shown, QString(static_cast<qsizetype>(kLongestShownText), QLatin1Char('n')));
    EXPECT_EQ(model.Text(199, name).size(), static_cast<qsizetype>(runOn.size()));
    TextWidths widths;
    ASSERT_GT(QFontMetrics(CountryModel::GridFont()).horizontalAdvance(shown),
              TextWidths::kWidestText);
    EXPECT_EQ(MeasureColumns(model, CountryModel::GridFont(), widths)[name],
              8 + TextWidths::kWidestText);
}

TEST(TextCodec, DecodesTheGamesCodePageAndBack) {
#ifndef _WIN32
    const std::string bytes =
        "\x80\xC5\xE9\x9F"
        "A";
    EXPECT_EQ(DecodeSystemText(bytes), QString::fromUtf8("\u20AC\u00C5\u00E9\u0178A"));
    EXPECT_EQ(EncodeSystemText(DecodeSystemText(bytes)), bytes);
    EXPECT_EQ(EncodeSystemText(QString::fromUtf8("\u4E2D")), "?");
#endif
}

TEST(GridWidth, SumsColumnsUntilTheClientWidthIsExceeded) {
    ColumnWidths widths{};
    widths.fill(49);  // 50 with the grid line
    widths[0] = 18;
    widths[1] = 29;
    struct Case {
        int client, firstScrollable, want;
    } const cases[] = {
        {1000, 2, 19 + 30 + 10 * 50},  // everything fits
        {548, 2, 549},                 // one pixel over still counts as fitting
        {547, 2, 547},
        {200, 2, 200},
        {1000, 5, 19 + 30 + 7 * 50},  // scrolled sideways
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridWidth(widths, c.client, c.firstScrollable), c.want) << c.client;
    }
}

}  // namespace
}  // namespace tovix::view
