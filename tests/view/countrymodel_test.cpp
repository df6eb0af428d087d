#include "view/countrymodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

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
    EXPECT_EQ(model.text(0, save::ColumnIndex(save::Column::Inflation)), "12,34 %");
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
