// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QToolTip>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QWheelEvent>
#include <QTime>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/regini.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
#include "support/savebuilder.h"
#include "windowtest.h"
#include "support/asnobody.h"
#include "support/tempdir.h"
#include "tovix-table/tablerun.h"
#include "view/celldelegate.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "view/gridheader.h"
#include "version.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

struct Country {
    std::string tag, badboy, treasury, major;
    std::string inflation = "0.1";
};

std::string Save(const std::vector<Country>& countries) {
    std::vector<testing::CountryLines> lines;
    for (const Country& c : countries) {
        lines.push_back({.tag = c.tag,
                         .badboy = c.badboy,
                         .treasury = c.treasury,
                         .major = c.major,
                         .income = "2.25",
                         .inflation = c.inflation});
    }
    return testing::SaveWith(lines);
}

// The window shown, with presses going through the window system path, as a player's mouse
// would: a double click arrives as press, release, double click, release.
class GridTest : public WindowTest {
protected:
    GridTest() : WindowTest("AAA;Alpha;\r\nBBB;Beta;\r\nREB;Rebels;\r\n") {
        form->resize(900, 500);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void Open(const std::string& bytes, const std::string& name = "a.eug") {
        WindowTest::Open(dir.Write(name, bytes));
    }
    // Where a cell or header section of the grid lies, in window coordinates. Columns 0 and 1
    // are answered by the overlaid fixed-column view, as on screen.
    QPoint CellPoint(int column, int row) const {
        QTableView* view = column < view::CountryGrid::kFixedColumns
                               ? form->Grid()->FrozenView()
                               : static_cast<QTableView*>(form->Grid());
        if (row == 0) {
            QHeaderView* header = view->horizontalHeader();
            const QPoint p(
                header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2);
            return header->viewport()->mapTo(form.get(), p);
        }
        const QRect rect = view->visualRect(form->Model()->index(row - 1, column));
        return view->viewport()->mapTo(form.get(), rect.center());
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(form->windowHandle(), button, {}, at);
    }
    void DoubleClick(QPoint at) {
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
    }
};

const std::vector<Country> kThree = {
    {"SWE", "5", "100", "yes"}, {"DAN", "9", "300", "no"}, {"NOR", "1", "200", "no"}};

TEST_F(GridTest, HeaderPressesSortByTheColumnAndShowTheIndicator) {
    Open(Save(kThree));
    ASSERT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    const QHeaderView* header = form->Grid()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 1);

    Click(CellPoint(3, 0));  // "BB"
    EXPECT_EQ(Tags(), (QStringList{"NOR", "SWE", "DAN"}));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    Click(CellPoint(3, 0), Qt::RightButton);  // every button acts alike
    EXPECT_EQ(Tags(), (QStringList{"DAN", "SWE", "NOR"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // A double click on another header: first it comes first, then it reverses.
    DoubleClick(CellPoint(4, 0));  // "Treasury"
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The mark column's header changes no order but refills.
    QSignalSpy fills(form->Model(), &QAbstractItemModel::dataChanged);
    Click(CellPoint(0, 0));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(fills.count(), 1);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(GridTest, MarkCellPressesMarkAndUnmark) {
    Open(Save(kThree));
    Click(CellPoint(0, 3));  // SWE
    EXPECT_EQ(Tags(), (QStringList{"*SWE", "DAN", "NOR"}));
    EXPECT_TRUE(form->State().MarkedTags.Contains("SWE"));
    Click(CellPoint(0, 1));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->State().MarkedTags.Count(), 0u);

    // A double click marks and unmarks again: on the top row, and on a row below it, whose
    // country the first press moves to the top.
    DoubleClick(CellPoint(0, 1));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    DoubleClick(CellPoint(0, 3));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->State().MarkedTags.Count(), 0u);
}

TEST_F(GridTest, OtherPressesChangeNothing) {
    Open(Save(kThree));
    QSignalSpy fills(form->Model(), &QAbstractItemModel::dataChanged);
    Click(CellPoint(1, 2));  // a tag
    Click(CellPoint(5, 2));  // an income
    // Below the last row and right of the last column.
    const QPoint below = form->Grid()->viewport()->mapTo(
        form.get(), QPoint(30, form->Grid()->viewport()->height() - 3));
    Click(below);
    EXPECT_EQ(fills.count(), 0);
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->Grid()->HitTest(form->Grid()->viewport(),
                                    QPoint(5, form->Grid()->viewport()->height() - 3)),
              QPoint(-1, -1));
}

TEST_F(GridTest, HeaderEdgesResizeColumnsButNotTheFixedOnes) {
    Open(Save(kThree));
    const auto keys = form->State().SortOrder.Keys();
    QHeaderView* header = form->Grid()->horizontalHeader();
    const int before = header->sectionSize(4);
    // Drag the right edge of "Treasury" 25 pixels to the right.
    const QPoint edge = header->viewport()->mapTo(
        form.get(), QPoint(header->sectionViewportPosition(4) + header->sectionSize(4) - 1,
                           header->height() / 2));
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(form->windowHandle(), edge + QPoint(25, 0));
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, edge + QPoint(25, 0));
    EXPECT_EQ(header->sectionSize(4), before + 25);
    EXPECT_EQ(form->State().SortOrder.Keys(), keys) << "a resize is no header press";

    // At the edge of the tag column the press is an ordinary header press.
    QHeaderView* fixedHeader = form->Grid()->FrozenView()->horizontalHeader();
    const int tagWidth = fixedHeader->sectionSize(1);
    const QPoint tagEdge = fixedHeader->viewport()->mapTo(
        form.get(),
        QPoint(fixedHeader->sectionViewportPosition(1) + tagWidth - 1, fixedHeader->height() / 2));
    Click(tagEdge);
    EXPECT_EQ(fixedHeader->sectionSize(1), tagWidth);
    EXPECT_EQ(form->State().SortOrder.Keys()[1], -2) << "the tag column reversed";
}

TEST_F(GridTest, MarksCarryOverToOtherSavesAndRefreshes) {
    Open(Save(kThree));
    Click(CellPoint(0, 2));  // NOR
    Open(Save({{"nor", "3", "1", "no"}, {"FRA", "2", "1", "yes"}}), "b.eug");
    EXPECT_EQ(Tags(), (QStringList{"*nor", "FRA"})) << "tags compare without regard to case";
    Trigger("btnRefresh");
    EXPECT_EQ(Tags(), (QStringList{"*nor", "FRA"}));
}

TEST_F(GridTest, TheFixedColumnsStayWhileTheGridScrollsSideways) {
    Open(Save(kThree));
    form->resize(260, 400);
    QApplication::processEvents();
    QTableView* frozen = form->Grid()->FrozenView();
    const QPoint before = frozen->mapTo(form.get(), QPoint(0, 0));
    form->Grid()->horizontalScrollBar()->setValue(form->Grid()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(form->Grid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(frozen->mapTo(form.get(), QPoint(0, 0)), before);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->columnWidth(0), form->Grid()->columnWidth(0));
    // The mark cells still answer presses.
    Click(CellPoint(0, 1));
    EXPECT_EQ(Tags().first(), "*DAN");
}

TEST_F(GridTest, ScrollingSidewaysNeverLeavesANumberHalfUnderTheFixedColumns) {
    Open(Save(kThree));
    form->resize(400, 400);
    QApplication::processEvents();
    view::CountryGrid* grid = form->Grid();
    QScrollBar* bar = grid->horizontalScrollBar();
    const int fixedWidth = grid->columnWidth(0) + grid->columnWidth(1);
    // Each column right of the fixed ones starts at their edge or lies wholly under them.
    const auto noneHalfCovered = [&] {
        for (int c = view::CountryGrid::kFixedColumns; c < save::kColumnCount; ++c) {
            const QRect cell = grid->visualRect(form->Model()->index(0, c));
            if (cell.right() >= fixedWidth && cell.left() < fixedWidth) return false;
        }
        return true;
    };
    // The scroll bar's right arrow, pressed until the table is scrolled to its end.
    const QPoint rightArrow(bar->width() - 4, bar->height() / 2);
    int steps = 0;
    for (int last = -1; bar->value() != last && steps < 100; ++steps) {
        last = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, {}, rightArrow);
        EXPECT_TRUE(noneHalfCovered()) << "at " << bar->value();
    }
    ASSERT_GT(bar->value(), 0);
    const QRect lastCell = grid->visualRect(form->Model()->index(0, save::kColumnCount - 1));
    EXPECT_LE(lastCell.right(), grid->viewport()->width()) << "the last column shows whole";
    // And back, by the left arrow and by the keyboard.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() / 2));
    EXPECT_TRUE(noneHalfCovered()) << "at " << bar->value();
    Click(CellPoint(11, 1));
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(grid, Qt::Key_Left);
        EXPECT_TRUE(noneHalfCovered()) << "at " << bar->value();
    }
}

TEST_F(GridTest, CopyPutsTheSelectedCellsOnTheClipboard) {
    Open(Save(kThree));
    Click(CellPoint(0, 3));  // mark SWE, now first
    QAbstractItemModel* model = form->Model();
    QItemSelection selection(model->index(0, 3), model->index(1, 4));
    form->Grid()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    form->Grid()->CopyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "*\tSWE\t5\t100\n\tDAN\t9\t300\n");
}

TEST_F(GridTest, TheSelectionStaysWithItsCountriesWhenTheTableIsSortedOrFiltered) {
    Open(Save(kThree));  // DAN, NOR, SWE
    Click(CellPoint(3, 1));
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::ControlModifier, CellPoint(3, 2));
    const auto copied = [this] {
        QApplication::clipboard()->clear();
        form->Grid()->CopyAction()->trigger();
        return QApplication::clipboard()->text();
    };
    ASSERT_EQ(copied(), "\tDAN\t9\n\tNOR\t1\n");
    Click(CellPoint(4, 0));  // by treasury: SWE, NOR, DAN
    ASSERT_EQ(Tags(), (QStringList{"SWE", "NOR", "DAN"}));
    EXPECT_EQ(copied(), "\tNOR\t1\n\tDAN\t9\n");
    EXPECT_EQ(form->Grid()->currentIndex().row(), 1) << "the current cell, NOR's, goes along";
    // A filter that hides one of them: the other stays selected.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form->FilterEdit(), QStringLiteral("da"));
    ASSERT_EQ(Tags(), QStringList{"DAN"});
    EXPECT_EQ(copied(), "\tDAN\t9\n");
}

// Renders one cell of the grid into an image.
QImage RenderCell(view::CountryGrid* grid, int row, int column) {
    QTableView* view = column < view::CountryGrid::kFixedColumns ? grid->FrozenView()
                                                                 : static_cast<QTableView*>(grid);
    const QRect rect = view->visualRect(grid->model()->index(row, column));
    QImage image(view->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view->viewport()->render(&image);
    return image.copy(rect);
}

int InkColumns(const QImage& image, QRgb background) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 2; y < image.height() - 2; ++y) {
            if (image.pixel(x, y) != background && qGray(image.pixel(x, y)) < 128) {
                ++count;
                break;
            }
        }
    }
    return count;
}

int FirstInk(const QImage& image) {
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 2; y < image.height() - 2; ++y) {
            if (qGray(image.pixel(x, y)) < 128) return x;
        }
    }
    return -1;
}

int RedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++count;
        }
    }
    return count;
}

TEST_F(GridTest, CellsShowBoldMajorsLeftNamesAndTheMark) {
    // Same texts, one major power and one not.
    Open(Save({{"AAA", "5", "100", "yes"}, {"BBB", "5", "100", "no"}}));
    form->Grid()->clearSelection();
    form->Grid()->setCurrentIndex({});
    QApplication::processEvents();
    const QImage major = RenderCell(form->Grid(), 0, 4);
    const QImage minor = RenderCell(form->Grid(), 1, 4);
    const QRgb white = major.pixel(0, major.height() / 2);
    EXPECT_GT(InkColumns(major, white), InkColumns(minor, white)) << "bold text is wider";

    // Names start at the left; other texts are centred.
    const QImage name = RenderCell(form->Grid(), 1, 2);
    EXPECT_GE(FirstInk(name), 0);
    EXPECT_LT(FirstInk(name), 6);
    EXPECT_GT(FirstInk(minor), 8);

    EXPECT_EQ(RedPixels(RenderCell(form->Grid(), 0, 0)), 0);
    Click(CellPoint(0, 2));  // mark BBB, now first
    QApplication::processEvents();
    EXPECT_GT(RedPixels(RenderCell(form->Grid(), 0, 0)), 20) << "the tick of a marked country";
    EXPECT_EQ(RedPixels(RenderCell(form->Grid(), 1, 0)), 0);
}

TEST_F(GridTest, AboutBoxIsModalAndShowsTheSameTextsEachTime) {
    TaboutForm* about = form->AboutForm();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    QStringList seen;
    QPoint placeSecondTime;
    int showings = 0;
    const auto inspectAndClose = [&] {
        ++showings;
        EXPECT_TRUE(about->isVisible());
        EXPECT_TRUE(about->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), about);
        seen << about->windowTitle() << about->Label1->text();
        EXPECT_EQ(about->size(), QSize(247, 128));
        QTest::keyClick(about, Qt::Key_Escape);  // does nothing
        EXPECT_TRUE(about->isVisible());
        if (showings == 1) {
            about->move(about->pos() + QPoint(13, 7));
            placeSecondTime = about->pos();
            about->BitBtn1->click();
        } else {
            EXPECT_EQ(about->pos(), placeSecondTime) << "where the user left it";
            about->close();  // the close box
        }
    };
    QTimer::singleShot(0, inspectAndClose);
    form->findChild<QAction*>("btnAbout")->trigger();
    EXPECT_FALSE(about->isVisible());
    QTimer::singleShot(0, inspectAndClose);
    form->findChild<QAction*>("btnAbout")->trigger();
    EXPECT_EQ(showings, 2);
    const QString version = QStringLiteral("Tovix v ") + QLatin1String(tovix::kVersion);
    EXPECT_EQ(seen, (QStringList{"About Tovix", version, "About Tovix", version}));
    EXPECT_TRUE(about->BitBtn1->isDefault());
    // The credit line fits its label of 129 x 33 pixels without being cut.
    EXPECT_LE(about->Label2->heightForWidth(about->Label2->width()), about->Label2->height());
}

// A save of `count` countries AAA, AAB, ... with badboy values counting down.
std::vector<Country> Many(int count) {
    std::vector<Country> countries;
    for (int i = 0; i < count; ++i) {
        const std::string tag = {'A', static_cast<char>('A' + i / 26),
                                 static_cast<char>('A' + i % 26)};
        countries.push_back({tag, std::to_string(count - i), "1", "no"});
    }
    return countries;
}

void Touch(const std::string& path, int seconds) {
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
}

TEST_F(GridTest, ShortcutsOpenRefreshShowTheAboutBoxAndClose) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::string save = dir.Write("a.eug", Save(kThree));
    prompts.answers.push_back(QString::fromStdString(save));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));

    dir.Write("a.eug", Save(Many(4)));
    Touch(save, 10);
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(form->Model()->rowCount(), 4);

    bool aboutShown = false;
    QTimer::singleShot(0, [&] {
        aboutShown = form->AboutForm()->isVisible();
        form->AboutForm()->BitBtn1->click();
    });
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_TRUE(aboutShown);

    // The main window becomes active again, as a window manager makes it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    QSignalSpy quit(Action("actionQuit"), &QAction::triggered);
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GridTest, TheFixedColumnsScrollUpAndDownWithTheRows) {
    Open(Save(Many(60)));
    form->resize(500, 300);
    QApplication::processEvents();
    QTableView* frozen = form->Grid()->FrozenView();
    // A turn of the wheel over the cells, and the keyboard's way to the last row.
    const QPoint over = form->Grid()->viewport()->rect().center();
    QWheelEvent wheel(over, form->Grid()->viewport()->mapToGlobal(over), {}, {0, -360},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->Grid()->viewport(), &wheel);
    ASSERT_GT(form->Grid()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->rowAt(1), form->Grid()->rowAt(1));
    Click(CellPoint(3, form->Grid()->rowAt(1) + 1));
    QTest::keyClick(form->Grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->Grid()->currentIndex().row(), 59);
    EXPECT_EQ(frozen->rowAt(frozen->viewport()->height() - 2),
              form->Grid()->rowAt(form->Grid()->viewport()->height() - 2));
}

TEST_F(GridTest, TheCursorNeverHidesUnderTheFixedColumns) {
    Open(Save(kThree));
    form->resize(260, 400);
    QApplication::processEvents();
    QScrollBar* bar = form->Grid()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // A press on a tag: the fixed columns are always in view, nothing scrolls.
    Click(CellPoint(1, 2));
    EXPECT_EQ(bar->value(), scrolled);
    // From the last column leftwards: the cursor stays in view right of the fixed columns.
    Click(CellPoint(11, 1));
    for (int i = 0; i < 9; ++i) QTest::keyClick(form->Grid(), Qt::Key_Left);
    ASSERT_EQ(form->Grid()->currentIndex().column(), 2);
    const int fixedWidth = form->Grid()->columnWidth(0) + form->Grid()->columnWidth(1);
    EXPECT_GE(form->Grid()->visualRect(form->Grid()->currentIndex()).left(), fixedWidth);
}

TEST_F(GridTest, AMarkMadeWhileASaveIsReadHoldsInTheNewTable) {
    const std::string save = dir.Write("a.eug", Save(kThree));
    WindowTest::Open(save);
    ASSERT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    dir.Write("a.eug", Save({{"SWE", "6", "1", "no"}, {"DAN", "9", "1", "no"}}));
    Touch(save, 10);
    // The player marks SWE in the table on screen after its new block has been read.
    bool pressed = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!pressed && form->StatusText() == "Extracting DAN...") {
            pressed = true;
            Click(CellPoint(0, 3));
        }
    });
    probe.start(0);
    Trigger("btnRefresh");
    probe.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(Tags(), (QStringList{"*SWE", "DAN"}));
}

TEST_F(GridTest, AChangedDecimalSymbolShowsAtTheNextFill) {
    char symbol = '.';
    form->SetDecimalSymbolSource([&symbol] { return symbol; });
    Open(Save(kThree));
    const int income = save::ColumnIndex(save::Column::Income);
    ASSERT_EQ(Column(income).first(), "2.3");
    symbol = ',';
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(form.get(), &change);
    EXPECT_EQ(Column(income).first(), "2.3") << "texts change at the next fill";
    Click(CellPoint(4, 0));
    EXPECT_EQ(Column(income).first(), "2,3");
}

TEST_F(GridTest, TheContextMenuBelongsToTheCellsAndCopiesWithHeaders) {
    Open(Save(kThree));
    const auto menuAt = [&](QWidget* source, QPoint pos) {
        QStringList entries;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) entries << action->text();
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, source->mapToGlobal(pos));
        QApplication::sendEvent(source, &event);
        QApplication::processEvents();
        return entries;
    };
    QHeaderView* header = form->Grid()->horizontalHeader();
    EXPECT_TRUE(menuAt(header->viewport(), header->viewport()->rect().center()).isEmpty());
    QWidget* cells = form->Grid()->viewport();
    EXPECT_TRUE(menuAt(cells, QPoint(cells->width() / 2, cells->height() - 3)).isEmpty())
        << "below the last row";
    const QPoint cell = cells->mapFrom(form.get(), CellPoint(4, 2));
    EXPECT_EQ(menuAt(cells, cell), (QStringList{"Copy", "Copy with headers"}));

    Click(CellPoint(0, 3));  // mark SWE, now first
    QAbstractItemModel* model = form->Model();
    form->Grid()->selectionModel()->select(QItemSelection(model->index(0, 3), model->index(1, 4)),
                                           QItemSelectionModel::ClearAndSelect);
    form->Grid()->CopyWithHeadersAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "\tTag\tBB\tTreasury\n*\tSWE\t5\t100\n\tDAN\t9\t300\n");
}

}  // namespace
}  // namespace tovix::app

namespace tovix::app {
namespace {

// The changes since the previous table, the sort by a change and the filter, driven as a player
// does: saving again, refreshing, the tool bar, the header's context menu and the keyboard.
class ChangesTest : public GridTest {
protected:
    // The game writes the save again, each time ten seconds later than before.
    void SaveAgain(const std::vector<Country>& countries, const std::string& name = "a.eug") {
        const std::string path = dir.Write(name, Save(countries));
        saves_ += 1;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10 * saves_));
        Trigger("btnRefresh");
    }
    QModelIndex Cell(const QString& tag, int column) const {
        for (int r = 0; r < form->Model()->rowCount(); ++r) {
            if (form->Model()->Text(r, 1) == tag) return form->Model()->index(r, column);
        }
        ADD_FAILURE() << "no row of " << tag.toStdString();
        return {};
    }
    QString Tip(const QString& tag, int column) const {
        return Cell(tag, column).data(Qt::ToolTipRole).toString();
    }
    // A right click on a cell, as a player makes it: the entries of the menu that opens (none
    // when none does), and the one named `choose` triggered.
    QStringList CellMenu(int column, int row, const char* choose = nullptr) {
        QStringList entries;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAction* chosen = nullptr;
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator()) continue;
                    entries << action->text();
                    if (choose && action->objectName() == QLatin1String(choose)) chosen = action;
                }
                if (chosen) {
                    menu->setActiveAction(chosen);
                    QTest::keyClick(menu, Qt::Key_Return);
                } else {
                    menu->close();
                }
            }
        });
        Click(CellPoint(column, row), Qt::RightButton);
        QApplication::processEvents();
        return entries;
    }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (int c = 0; c < form->Model()->columnCount(); ++c)
            widths.push_back(form->Grid()->columnWidth(c));
        return widths;
    }

private:
    int saves_ = 0;
};

// Types `text` into `widget` key by key, letters outside ASCII included (as an input method
// delivers them).
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

int PixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
    }
    return count;
}

// Pixels of `colour` in the top and in the bottom half of a cell.
std::pair<int, int> MarkerPixels(view::CountryGrid* grid, const QModelIndex& cell,
                                 const QColor& colour) {
    const QImage image = RenderCell(grid, cell.row(), cell.column());
    const int half = image.height() / 2;
    return {PixelsOf(image.copy(0, 0, image.width(), half), colour),
            PixelsOf(image.copy(0, half, image.width(), image.height() - half), colour)};
}

const QColor kGood = view::CellDelegate::kGoodNews;
const QColor kBad = view::CellDelegate::kBadNews;

TEST_F(ChangesTest, ARebuildOfTheSameSaveMarksWhatChanged) {
    Open(Save(kThree));
    EXPECT_TRUE(Tip("SWE", 4).isEmpty()) << "the first table has nothing to compare with";
    // SWE richer, DAN's badboy up, NOR gone, FIN new.
    SaveAgain({{"SWE", "5", "200", "yes"}, {"DAN", "12", "300", "no"}, {"FIN", "1", "50", "no"}});
    form->Grid()->clearSelection();
    form->Grid()->setCurrentIndex({});
    ASSERT_EQ(Tags(), (QStringList{"DAN", "FIN", "SWE"}));
    EXPECT_EQ(Column(4), (QStringList{"300", "50", "200"})) << "the texts are the cells' own";

    EXPECT_EQ(Tip("SWE", 4), "was 100, now 200 (+100)");
    EXPECT_EQ(Tip("DAN", 3), "was 9, now 12 (+3)");
    EXPECT_TRUE(Tip("SWE", 3).isEmpty()) << "unchanged";
    EXPECT_EQ(Tip("FIN", 1), "New since the previous table");
    EXPECT_TRUE(Tip("FIN", 4).isEmpty());
    EXPECT_EQ(form->Model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Gone since the previous table: NOR");

    // Green in the top corner for more treasury, red for a rising badboy; nothing elsewhere.
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("SWE", 4), kGood).first, 5);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", 4), kGood).second, 0);
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("DAN", 3), kBad).first, 5);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("DAN", 3), kGood).first, 0);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("DAN", 4), kBad).first +
                  MarkerPixels(form->Grid(), Cell("DAN", 4), kGood).first,
              0);
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("FIN", 1), view::CellDelegate::kNewCountry).first, 5);

    // The player hovers over the cell.
    QWidget* cells = form->Grid()->viewport();
    const QPoint at = cells->mapFrom(form.get(), CellPoint(4, Cell("SWE", 4).row() + 1));
    QHelpEvent hover(QEvent::ToolTip, at, cells->mapToGlobal(at));
    QApplication::sendEvent(cells, &hover);
    EXPECT_EQ(QToolTip::text(), "was 100, now 200 (+100)");
    QToolTip::hideText();

    // A fall, with the badboy's colours the other way round.
    SaveAgain({{"SWE", "5", "150", "yes"}, {"DAN", "10", "300", "no"}, {"FIN", "1", "50", "no"}});
    EXPECT_EQ(Tip("SWE", 4), "was 200, now 150 (-50)");
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("SWE", 4), kBad).second, 5);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", 4), kBad).first, 0);
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("DAN", 3), kGood).second, 5);
    EXPECT_TRUE(Tip("FIN", 1).isEmpty()) << "no longer new";

    // "Show changes" off: the table as it is without them; the widths never change.
    const std::vector<int> widths = Widths();
    Trigger("btnShowChanges");
    EXPECT_TRUE(Tip("SWE", 4).isEmpty());
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", 4), kBad).second, 0);
    EXPECT_EQ(Widths(), widths);
    Trigger("btnShowChanges");
    EXPECT_EQ(Tip("SWE", 4), "was 200, now 150 (-50)");
    EXPECT_EQ(Widths(), widths);

    // Another save starts afresh, and so does its next rebuild's comparison with this one.
    Open(Save(kThree), "b.eug");
    for (const QString& tag : Column(1)) {
        for (int c = 1; c < 12; ++c) EXPECT_TRUE(Tip(tag, c).isEmpty()) << tag.toStdString() << c;
    }
    EXPECT_TRUE(form->Model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isNull());
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", 4), kGood).first, 0);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// Whether a move is good news is the column's: a rising inflation is bad news, as a rising
// badboy is, and a falling one good news.
TEST_F(ChangesTest, ARisingInflationIsBadNews) {
    Open(Save({{"SWE", "5", "100", "no", "0.1"}}));
    const int inflation = 6;
    SaveAgain({{"SWE", "5", "100", "no", "0.2"}});
    form->Grid()->clearSelection();
    form->Grid()->setCurrentIndex({});
    ASSERT_EQ(Tip("SWE", inflation), "was 10.00 %, now 20.00 % (+10.00 %)");
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("SWE", inflation), kBad).first, 5);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", inflation), kGood).first, 0);

    SaveAgain({{"SWE", "5", "100", "no", "0.05"}});
    EXPECT_GT(MarkerPixels(form->Grid(), Cell("SWE", inflation), kGood).second, 5);
    EXPECT_EQ(MarkerPixels(form->Grid(), Cell("SWE", inflation), kBad).second, 0);
}

TEST_F(ChangesTest, TwoCountriesOfOneTagAreMatchedByTheirPlacesInTheSave) {
    // The save lists the rich one first; the player sorts the poor one to the top.
    const std::vector<Country> twins = {{"XXX", "1", "100", "no"}, {"XXX", "2", "50", "no"}};
    Open(Save(twins));
    Click(CellPoint(4, 0));  // "Treasury"
    if (Column(4).first() != "50") Click(CellPoint(4, 0));
    ASSERT_EQ(Column(4), (QStringList{"50", "100"}));

    // Saved again without a change to either: nothing is marked.
    SaveAgain(twins);
    ASSERT_EQ(Column(4), (QStringList{"50", "100"}));
    for (int c = 1; c < 12; ++c) {
        for (int r = 0; r < 2; ++r) {
            EXPECT_TRUE(form->Model()->index(r, c).data(Qt::ToolTipRole).toString().isEmpty())
                << "row " << r << ", column " << c;
        }
    }
    // The second one gains: only its row says so.
    SaveAgain({{"XXX", "1", "100", "no"}, {"XXX", "2", "60", "no"}});
    EXPECT_EQ(form->Model()->index(0, 4).data(Qt::ToolTipRole).toString(), "was 50, now 60 (+10)");
    EXPECT_TRUE(form->Model()->index(1, 4).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(ChangesTest, TheCellMenuSortsByAChangeWhileChangesAreShown) {
    const QStringList copy = {"Copy", "Copy with headers"};
    Open(Save(kThree));
    EXPECT_EQ(CellMenu(4, 1), copy) << "nothing to compare yet";
    SaveAgain({{"SWE", "5", "160", "yes"},
               {"DAN", "9", "250", "no"},
               {"NOR", "1", "400", "no"},
               {"FIN", "1", "900", "no"}});
    ASSERT_EQ(Tags(), (QStringList{"DAN", "FIN", "NOR", "SWE"}));
    EXPECT_EQ(CellMenu(2, 1), copy) << "names have no change to sort by";

    EXPECT_EQ(CellMenu(4, 1, "actionSortRisesFirst"),
              (copy + QStringList{"Sort by change in Treasury: largest rise first",
                                  "Sort by change in Treasury: largest fall first"}));
    // NOR +200, SWE +60, DAN -50, and the new FIN last.
    EXPECT_EQ(Tags(), (QStringList{"NOR", "SWE", "DAN", "FIN"}));
    const auto* header = static_cast<view::GridHeader*>(form->Grid()->horizontalHeader());
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(header->SortMarkByChange()) << "the header says the order is by change";
    EXPECT_EQ(form->SortStatusText(), "sorted by change in Treasury");

    // Marks stand first as always; a double click leaves them as they were.
    Click(CellPoint(0, 3));  // DAN
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "NOR", "SWE", "FIN"}));
    DoubleClick(CellPoint(0, 3));  // SWE
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "NOR", "SWE", "FIN"}));

    CellMenu(4, 2, "actionSortFallsFirst");
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "SWE", "NOR", "FIN"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The order lasts through a rebuild of the same save.
    SaveAgain({{"SWE", "5", "100", "yes"},
               {"DAN", "9", "250", "no"},
               {"NOR", "1", "500", "no"},
               {"FIN", "1", "800", "no"}});
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "FIN", "SWE", "NOR"}));

    // A header press sorts as the order says, with the order it had before.
    Click(CellPoint(1, 0));  // "Tag": already first, so it reverses
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "SWE", "NOR", "FIN"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_FALSE(header->SortMarkByChange());
    EXPECT_TRUE(form->SortStatusText().isEmpty());

    // Changes that are not shown are not offered to sort by, and a sort by them ends.
    CellMenu(4, 2, "actionSortRisesFirst");
    ASSERT_FALSE(form->SortStatusText().isEmpty());
    form->findChild<QAction*>("btnShowChanges")->trigger();
    EXPECT_TRUE(form->SortStatusText().isEmpty());
    EXPECT_FALSE(header->SortMarkByChange());
    EXPECT_EQ(Tags(), (QStringList{"*DAN", "SWE", "NOR", "FIN"}));
    EXPECT_EQ(CellMenu(4, 2), copy);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(ChangesTest, ASortLeavesTheViewWhereItWasWhileTheSelectionFollows) {
    std::vector<Country> before, after;
    for (int i = 0; i < 60; ++i) {
        const std::string tag = {'A', static_cast<char>('A' + i / 26),
                                 static_cast<char>('A' + i % 26)};
        before.push_back({tag, "1", "1000", "no"});
        after.push_back({tag, "1", std::to_string(1000 + i), "no"});
    }
    Open(Save(before));
    SaveAgain(after);
    QScrollBar* bar = form->Grid()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // The first country gained least: sorted by the largest rise first, it goes to the bottom.
    CellMenu(4, 1, "actionSortRisesFirst");
    ASSERT_EQ(form->Grid()->currentIndex().row(), 59) << "the current cell goes along";
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ChangesTest, APressOnAHeaderOrAMarkCellDoesOneThingWithAnyButton) {
    Open(Save(kThree));
    SaveAgain({{"SWE", "5", "160", "yes"}, {"DAN", "9", "250", "no"}, {"NOR", "1", "400", "no"}});
    ASSERT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        bool menuOpened = false;
        const auto press = [&](QPoint at) {
            QTimer::singleShot(0, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    menuOpened = true;
                    popup->close();
                }
            });
            Click(at, button);
            QApplication::processEvents();
        };
        press(CellPoint(4, 0));  // Treasury ascending: DAN, SWE, NOR
        EXPECT_EQ(Tags(), (QStringList{"SWE", "DAN", "NOR"})) << button;
        press(CellPoint(0, 2));  // mark DAN
        EXPECT_EQ(Tags(), (QStringList{"*DAN", "SWE", "NOR"})) << button;
        press(CellPoint(0, 1));  // and unmark it
        EXPECT_EQ(Tags(), (QStringList{"SWE", "DAN", "NOR"})) << button;
        press(CellPoint(1, 0));  // back to the tags
        EXPECT_FALSE(menuOpened) << button;
    }
}

TEST_F(ChangesTest, TheFilterIgnoresAccentsInTheTextAndInTheTable) {
    Open(Save({{"\xC9VO", "2", "10", "no"}, {"EVE", "9", "300", "no"}, {"DAN", "1", "5", "no"}}));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* edit = form->FilterEdit();
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, "ev");
    EXPECT_EQ(Tags(), (QStringList{"EVE", "\u00C9VO"}));
    edit->clear();
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QStringLiteral("\u00E9"), {});
    QTest::keyClicks(edit, "v");  // "év"
    ASSERT_EQ(edit->text(), QStringLiteral("\u00E9v"));
    EXPECT_EQ(Tags(), (QStringList{"EVE", "\u00C9VO"}));
}

TEST_F(ChangesTest, TheFilterKeepsMatchingAndMarkedRowsAndEscapeEndsIt) {
    Open(Save({{"SWE", "5", "100", "yes"},
               {"DAN", "9", "300", "no"},
               {"NOR", "1", "2000000000", "no"},
               {"\xC9VO", "2", "10", "no"},
               {"AAA", "3", "1000", "no"}}));
    const std::vector<int> widths = Widths();
    Click(CellPoint(0, 3));  // mark NOR
    ASSERT_EQ(Tags(), (QStringList{"*NOR", "AAA", "DAN", "SWE", "\u00C9VO"}));
    QLineEdit* edit = form->FilterEdit();
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(form->FilterStatusText().isEmpty());

    form->activateWindow();
    form->Grid()->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "a");  // AAA, DAN, and Alpha's tag; NOR is marked
    EXPECT_EQ(Tags(), (QStringList{"*NOR", "AAA", "DAN"}));
    EXPECT_EQ(form->FilterStatusText(), "3 of 5 shown");
    EXPECT_TRUE(form->FileStatusText().endsWith(QStringLiteral("; 3 of 5 shown")));
    QTest::keyClicks(edit, "lp");  // "alp": the name Alpha, any case
    EXPECT_EQ(Tags(), (QStringList{"*NOR", "AAA"}));
    edit->clear();
    Type(edit, QStringLiteral("\u00E9v"));  // "év" finds "ÉVO"
    EXPECT_EQ(Tags(), (QStringList{"*NOR", "\u00C9VO"}));
    Type(edit, QStringLiteral("\u4E00"));  // a character no save can hold
    EXPECT_EQ(Tags(), (QStringList{"*NOR"}));

    // Presses on the filtered rows act on the countries they show, in both views.
    edit->setText(QStringLiteral("s"));
    ASSERT_EQ(Tags(), (QStringList{"*NOR", "SWE"}));
    EXPECT_EQ(form->Grid()->FrozenView()->model()->rowCount(), 2);
    Click(CellPoint(0, 2));  // SWE
    EXPECT_EQ(Tags(), (QStringList{"*NOR", "*SWE"}));
    EXPECT_EQ(form->State().MarkedTags.Count(), 2u);
    Click(CellPoint(0, 1));  // NOR: unmarked, and no longer shown
    EXPECT_EQ(Tags(), (QStringList{"*SWE"}));
    EXPECT_EQ(form->FilterStatusText(), "1 of 5 shown");
    Click(CellPoint(0, 0));
    edit->setText(QStringLiteral("a"));
    Click(CellPoint(4, 0));  // "Treasury"
    EXPECT_EQ(Tags(), (QStringList{"*SWE", "DAN", "AAA"}));
    form->Grid()->selectionModel()->select(
        QItemSelection(form->Model()->index(1, 4), form->Model()->index(2, 4)),
        QItemSelectionModel::ClearAndSelect);
    form->Grid()->CopyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "\tDAN\t300\n\tAAA\t1000\n");

    // A rebuild under the filter: filtered rows, the columns fitted to the whole table (the
    // widest treasury is NOR's, which the filter hides).
    SaveAgain({{"SWE", "5", "101", "yes"},
               {"DAN", "9", "300", "no"},
               {"NOR", "1", "2000000000", "no"},
               {"\xC9VO", "2", "10", "no"},
               {"AAA", "3", "1000", "no"}});
    EXPECT_EQ(Tags(), (QStringList{"*SWE", "DAN", "AAA"}));
    EXPECT_EQ(Widths(), widths);

    // Escape also from the grid, where the player last pressed.
    form->Grid()->setFocus();
    QTest::keyClick(form->Grid(), Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Tags().size(), 5);
    EXPECT_TRUE(form->FilterStatusText().isEmpty());
    EXPECT_FALSE(form->FileStatusText().contains(QStringLiteral(" shown")));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// The sample save, opened from a folder of its own; the export writes the table as shown.
class ExportTest : public GridTest {
protected:
    ExportTest() {
        fs::create_directories(dir.Path() / "saves");
        fs::copy_file(fs::path(TOVIX_EXAMPLES) / "sample.eug", save);
        fs::create_directories(dir.Path() / "out");
    }
    // The player chooses `name` below the temporary folder with `filter` in the save dialog
    // that Ctrl+E opens, pressed wherever the focus is (the filter field included).
    void ExportAs(const std::string& name, const QString& filter) {
        prompts.saveAnswers.push_back(
            SaveFileAnswer{QString::fromStdString((dir.Path() / name).string()), filter});
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form.get(), Qt::Key_E, Qt::ControlModifier);
    }
    // tovix-table's output for the save, with the sample's names.
    std::string TovixTable(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--names", (dir.Path() / "app/config/text.csv").string()});
        args.push_back(save.string());
        std::string out, err;
        EXPECT_EQ(command::RunCommandLine(args, command::Environment{}, out, err),
                  command::kExitOk);
        EXPECT_EQ(err, "");
        return out;
    }
    // The header and the lines of `table` whose tag the grid shows, in the table's order.
    std::string LinesShown(const std::string& table, char separator,
                           const std::string& lineEnd) const {
        QStringList shown = Tags();
        for (QString& tag : shown) tag.remove(QLatin1Char('*'));
        std::string kept;
        std::size_t start = 0;
        for (std::size_t end; (end = table.find(lineEnd, start)) != std::string::npos;
             start = end + lineEnd.size()) {
            const std::string line = table.substr(start, end + lineEnd.size() - start);
            const std::size_t tag = line.find(separator) + 1;
            const QString tagText =
                QString::fromUtf8(line.substr(tag, line.find(separator, tag) - tag));
            if (start == 0 || shown.contains(tagText)) kept += line;
        }
        return kept;
    }
    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path() / folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The path of `name` below the temporary folder as messages show it.
    QString Native(const std::string& name) const {
        return QDir::toNativeSeparators(QString::fromStdString((dir.Path() / name).string()));
    }
    static QString Csv() { return QStringLiteral("CSV, comma-separated (*.csv)"); }
    static QString Tsv() { return QStringLiteral("TSV, tab-separated (*.tsv)"); }
    static QString Spreadsheets() {
        return QStringLiteral("CSV for Excel and other spreadsheets, regional settings (*.csv)");
    }

    const fs::path save = dir.Path() / "saves" / "sample.eug";
};

TEST_F(ExportTest, WritesTheTableAsShownAsTovixTableDoes) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QAction* exportAction = Action("actionExport");
    EXPECT_FALSE(exportAction->isEnabled()) << "nothing to export before a table is shown";
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(prompts.saveRequests.empty());

    WindowTest::Open(save.string());
    EXPECT_TRUE(exportAction->isEnabled());
    Click(CellPoint(0, 1));  // mark ALH, the first by tag
    Click(CellPoint(4, 0));  // Treasury, twice: the richest first
    Click(CellPoint(4, 0));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form->FilterEdit(), "s");  // ALH has no "s" but is marked
    const QStringList tags = Tags();
    ASSERT_TRUE(tags.contains(QStringLiteral("*ALH")));
    ASSERT_TRUE(tags.contains(QStringLiteral("\u00D8ST")));
    ASSERT_LT(tags.size(), 40);

    ASSERT_EQ(QApplication::focusWidget(), form->FilterEdit());
    ExportAs("out/table.csv", Csv());
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    const SaveFileRequest& request = prompts.saveRequests[0];
    EXPECT_EQ(request.title, "Export Table");
    EXPECT_EQ(request.filters, (QStringList{Csv(), Tsv(), Spreadsheets()}));
    EXPECT_EQ(fs::path((request.directory + request.fileName).toStdString()),
              dir.Path() / "saves" / "sample.csv");
    const std::vector<std::string> pressed = {"--mark",   "alh",    "--sort",
                                              "Treasury", "--sort", "Treasury"};
    auto args = [&](const char* format) {
        std::vector<std::string> all = {format, "--utf8"};
        all.insert(all.end(), pressed.begin(), pressed.end());
        return all;
    };
    const std::string csv = LinesShown(TovixTable(args("--csv")), ',', "\r\n");
    EXPECT_EQ(dir.Read("out/table.csv"), csv);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), tags.size() + 1);

    // From the tool bar's Table menu, with the mouse; a name without .csv or .tsv takes the
    // format of the chosen filter, and the extension wins over the filter.
    auto* button = qobject_cast<QToolButton*>(
        form->findChild<QToolBar*>("ToolBar")->widgetForAction(Action("btnTable")));
    ASSERT_NE(button, nullptr);
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) entries << action->text();
        menu->setActiveAction(Action("actionExport"));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    prompts.saveAnswers.push_back(
        SaveFileAnswer{QString::fromStdString((dir.Path() / "out/table.txt").string()), Tsv()});
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(entries, (QStringList{"Export table\u2026", "Filter\u2026", "", "Add saves\u2026",
                                    "Export history\u2026"}));
    ASSERT_EQ(prompts.saveRequests.size(), 2u);
    const std::string tsv = LinesShown(TovixTable(args("--tsv")), '\t', "\n");
    EXPECT_EQ(dir.Read("out/table.txt"), tsv);
    form->activateWindow();  // as the window manager does once the menu has closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form.get(); }));
    ExportAs("out/table.tsv", Csv());
    EXPECT_EQ(dir.Read("out/table.tsv"), tsv);
    // Written whole: replacing a file leaves nothing else beside it.
    ExportAs("out/table.csv", Csv());
    EXPECT_EQ(dir.Read("out/table.csv"), csv);
    EXPECT_EQ(Files("out"), (std::vector<std::string>{"table.csv", "table.tsv", "table.txt"}));
    EXPECT_TRUE(form->FileStatusText().startsWith(QStringLiteral("sample.eug, read ")));
    EXPECT_TRUE(form->FileStatusText().contains(QStringLiteral(", exported to table.csv at ")))
        << form->FileStatusText().toStdString();

    prompts.saveAnswers.push_back(std::nullopt);  // cancelled
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(prompts.saveRequests.size(), 5u);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

// For spreadsheet programs: UTF-8 after a byte-order mark, the regional list separator and
// decimal symbol, the same fields as tovix-table's.
TEST_F(ExportTest, TheSpreadsheetCsvTakesTheRegionalSymbolsAfterAByteOrderMark) {
    form->SetSpreadsheetSymbolsSource([] { return table::SpreadsheetSymbols{';', ','}; });
    WindowTest::Open(save.string());
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(form->FilterEdit(), "s");
    ASSERT_TRUE(Tags().contains(QStringLiteral("\u00D8ST")));

    // tovix-table's TSV with the decimal comma, its fields joined by ";" and quoted where they
    // hold one, its lines ended by CR LF.
    const std::string tsv =
        LinesShown(TovixTable({"--tsv", "--utf8", "--decimal", ","}), '\t', "\n");
    std::string expected = "\xEF\xBB\xBF";
    std::istringstream lines(tsv);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream split(line);
        bool first = true;
        for (std::string field; std::getline(split, field, '\t'); first = false) {
            if (!first) expected += ';';
            expected += field.find(';') == std::string::npos ? field : '"' + field + '"';
        }
        expected += "\r\n";
    }
    // The decimal commas need no quotes between semicolons.
    ASSERT_NE(expected.find(",9;"), std::string::npos) << expected;
    ASSERT_EQ(expected.find('"'), std::string::npos) << expected;
    ExportAs("out/excel.csv", Spreadsheets());
    EXPECT_EQ(dir.Read("out/excel.csv"), expected);
    // The filter names the format also for a name of another extension.
    ExportAs("out/excel.txt", Spreadsheets());
    EXPECT_EQ(dir.Read("out/excel.txt"), expected);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(ExportTest, AnExportThatCannotBeWrittenShowsTheErrorAndLeavesNoFile) {
    WindowTest::Open(save.string());
    fs::create_directories(dir.Path() / "out/folder.csv");
    struct Case {
        std::string target;
        std::string cause;  // as the C library words it; Windows words it its own way
    };
    std::vector<Case> cases = {
        {"out/folder.csv", "Is a directory"},
        {"out/missing/table.csv", "No such file or directory"},
    };
#ifndef _WIN32
    // Permissions do not hold for root (CI runs as root): there the two cases above stand.
    const bool permissionsHold = ::geteuid() != 0;
    if (permissionsHold) {
        dir.Write("readonly/table.csv", "old");
        fs::permissions(dir.Path() / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({"readonly/table.csv", "Permission denied"});
    }
#endif
    for (const Case& c : cases) {
        const std::vector<std::string> before = Files("out");
        ExportAs(c.target, Csv());
        ASSERT_EQ(prompts.errors.size(), 1) << c.target;
        const QString error = prompts.errors.takeFirst();
        const QString start =
            QStringLiteral("Cannot create file ") + Native(c.target) + QStringLiteral(": ");
#ifdef _WIN32
        EXPECT_TRUE(error.startsWith(start) && error.endsWith(QLatin1Char('.')))
            << error.toStdString();
#else
        EXPECT_EQ(error, start + QString::fromStdString(c.cause) + QLatin1Char('.'));
#endif
        EXPECT_EQ(Files("out"), before) << c.target;
    }
#ifndef _WIN32
    if (permissionsHold) {
        EXPECT_EQ(Files("readonly"), std::vector<std::string>{"table.csv"});
        EXPECT_EQ(dir.Read("readonly/table.csv"), "old");
        fs::permissions(dir.Path() / "readonly", fs::perms::owner_all);
    }
#endif
    EXPECT_EQ(Tags().size(), 40) << "the table stays";
}

#ifndef _WIN32
// An export onto a link writes the file it points to and the link stays; a replaced file keeps its
// mode, and when its owner cannot be kept (nobody replacing root's file), a message says so.
TEST_F(ExportTest, AnExportKeepsTheLinkAndTheModeAndSaysWhenTheOwnerChanged) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    WindowTest::Open(save.string());
    const std::string target = dir.Write("shared/table.csv", "old");
    ::chmod(target.c_str(), 0664);
    fs::create_symlink("../shared/table.csv", dir.Path() / "out/link.csv");
    ExportAs("out/plain.csv", Csv());
    ExportAs("out/link.csv", Csv());
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "out/link.csv"));
    EXPECT_EQ(dir.Read("shared/table.csv"), dir.Read("out/plain.csv"));
    EXPECT_EQ(Files("shared"), std::vector<std::string>{"table.csv"});
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    if (::geteuid() != 0) return;  // the rest needs a second user

    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(dir.Path() / "shared", fs::perms::all);
    testing::ExpectAsNobody([&] {
        ExportAs("out/link.csv", Csv());
        struct stat now {};
        return prompts.errors.isEmpty() &&
               prompts.messages ==
                   QStringList{QStringLiteral("The table was exported to ") +
                               Native("out/link.csv") +
                               QStringLiteral(", but the file's owner could not be kept: it "
                                              "now belongs to you.")} &&
               ::stat(target.c_str(), &now) == 0 && now.st_uid == testing::kNobody &&
               (now.st_mode & 07777) == 0664 && fs::is_symlink(dir.Path() / "out/link.csv");
    });
}
#endif

TEST_F(ExportTest, TheSaveItselfIsNeitherOfferedNorWrittenOver) {
    WindowTest::Open(save.string());
    const std::string bytes = dir.Read("saves/sample.eug");
    std::vector<std::string> spellings = {"saves/sample.eug", "out/../saves/./sample.eug"};
#ifndef _WIN32
    fs::create_symlink(save, dir.Path() / "out/link.csv");
    spellings.push_back("out/link.csv");
#endif
    for (const std::string& spelling : spellings) {
        ExportAs(spelling, Csv());
        ASSERT_EQ(prompts.errors.size(), 1) << spelling;
        EXPECT_EQ(prompts.errors.takeFirst(),
                  QStringLiteral("Cannot export the table over the save file ") + Native(spelling) +
                      QLatin1Char('.'));
        EXPECT_EQ(dir.Read("saves/sample.eug"), bytes) << spelling;
    }
    for (const SaveFileRequest& request : prompts.saveRequests) {
        EXPECT_FALSE(request.fileName.endsWith(QStringLiteral(".eug")));
    }
    EXPECT_EQ(Files("saves"), std::vector<std::string>{"sample.eug"});
}

}  // namespace
}  // namespace tovix::app
