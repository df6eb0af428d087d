#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QWheelEvent>
#include <chrono>
#include <filesystem>

#include "app/regini.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
#include "support/savebuilder.h"
#include "windowtest.h"
#include "support/tempdir.h"
#include "view/celldelegate.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

struct Country {
    std::string tag, badboy, treasury, major;
};

std::string Save(const std::vector<Country>& countries) {
    std::vector<testing::CountryLines> lines;
    for (const Country& c : countries) {
        lines.push_back({.tag = c.tag, .badboy = c.badboy, .treasury = c.treasury,
                         .major = c.major, .income = "2.25", .inflation = "0.1"});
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
                               ? form->grid()->frozenView()
                               : static_cast<QTableView*>(form->grid());
        if (row == 0) {
            QHeaderView* header = view->horizontalHeader();
            const QPoint p(
                header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2);
            return header->viewport()->mapTo(form.get(), p);
        }
        const QRect rect = view->visualRect(form->model()->index(row - 1, column));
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
    const QHeaderView* header = form->grid()->horizontalHeader();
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
    QSignalSpy fills(form->model(), &QAbstractItemModel::dataChanged);
    Click(CellPoint(0, 0));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(fills.count(), 1);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(GridTest, MarkCellPressesMarkAndUnmark) {
    Open(Save(kThree));
    Click(CellPoint(0, 3));  // SWE
    EXPECT_EQ(Tags(), (QStringList{"*SWE", "DAN", "NOR"}));
    EXPECT_TRUE(form->state().MarkedTags.Contains("SWE"));
    Click(CellPoint(0, 1));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->state().MarkedTags.Count(), 0u);

    // A double click marks and unmarks again: on the top row, and on a row below it, whose
    // country the first press moves to the top.
    DoubleClick(CellPoint(0, 1));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    DoubleClick(CellPoint(0, 3));
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->state().MarkedTags.Count(), 0u);
}

TEST_F(GridTest, OtherPressesChangeNothing) {
    Open(Save(kThree));
    QSignalSpy fills(form->model(), &QAbstractItemModel::dataChanged);
    Click(CellPoint(1, 2));  // a tag
    Click(CellPoint(5, 2));  // an income
    // Below the last row and right of the last column.
    const QPoint below = form->grid()->viewport()->mapTo(
        form.get(), QPoint(30, form->grid()->viewport()->height() - 3));
    Click(below);
    EXPECT_EQ(fills.count(), 0);
    EXPECT_EQ(Tags(), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_EQ(form->grid()->HitTest(form->grid()->viewport(),
                                    QPoint(5, form->grid()->viewport()->height() - 3)),
              QPoint(-1, -1));
}

TEST_F(GridTest, HeaderEdgesResizeColumnsButNotTheFixedOnes) {
    Open(Save(kThree));
    const auto keys = form->state().SortOrder.keys();
    QHeaderView* header = form->grid()->horizontalHeader();
    const int before = header->sectionSize(4);
    // Drag the right edge of "Treasury" 25 pixels to the right.
    const QPoint edge = header->viewport()->mapTo(
        form.get(), QPoint(header->sectionViewportPosition(4) + header->sectionSize(4) - 1,
                           header->height() / 2));
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(form->windowHandle(), edge + QPoint(25, 0));
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, edge + QPoint(25, 0));
    EXPECT_EQ(header->sectionSize(4), before + 25);
    EXPECT_EQ(form->state().SortOrder.keys(), keys) << "a resize is no header press";

    // At the edge of the tag column the press is an ordinary header press.
    QHeaderView* fixedHeader = form->grid()->frozenView()->horizontalHeader();
    const int tagWidth = fixedHeader->sectionSize(1);
    const QPoint tagEdge = fixedHeader->viewport()->mapTo(
        form.get(),
        QPoint(fixedHeader->sectionViewportPosition(1) + tagWidth - 1, fixedHeader->height() / 2));
    Click(tagEdge);
    EXPECT_EQ(fixedHeader->sectionSize(1), tagWidth);
    EXPECT_EQ(form->state().SortOrder.keys()[1], -2) << "the tag column reversed";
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
    QTableView* frozen = form->grid()->frozenView();
    const QPoint before = frozen->mapTo(form.get(), QPoint(0, 0));
    form->grid()->horizontalScrollBar()->setValue(form->grid()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(form->grid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(frozen->mapTo(form.get(), QPoint(0, 0)), before);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->columnWidth(0), form->grid()->columnWidth(0));
    // The mark cells still answer presses.
    Click(CellPoint(0, 1));
    EXPECT_EQ(Tags().first(), "*DAN");
}

TEST_F(GridTest, CopyPutsTheSelectedCellsOnTheClipboard) {
    Open(Save(kThree));
    Click(CellPoint(0, 3));  // mark SWE, now first
    QAbstractItemModel* model = form->model();
    QItemSelection selection(model->index(0, 3), model->index(1, 4));
    form->grid()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    form->grid()->copyAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "*\tSWE\t5\t100\n\tDAN\t9\t300\n");
}

// Renders one cell of the grid into an image.
QImage RenderCell(view::CountryGrid* grid, int row, int column) {
    QTableView* view = column < view::CountryGrid::kFixedColumns ? grid->frozenView()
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
    form->grid()->clearSelection();
    form->grid()->setCurrentIndex({});
    QApplication::processEvents();
    const QImage major = RenderCell(form->grid(), 0, 4);
    const QImage minor = RenderCell(form->grid(), 1, 4);
    const QRgb white = major.pixel(0, major.height() / 2);
    EXPECT_GT(InkColumns(major, white), InkColumns(minor, white)) << "bold text is wider";

    // Names start at the left; other texts are centred.
    const QImage name = RenderCell(form->grid(), 1, 2);
    EXPECT_GE(FirstInk(name), 0);
    EXPECT_LT(FirstInk(name), 6);
    EXPECT_GT(FirstInk(minor), 8);

    EXPECT_EQ(RedPixels(RenderCell(form->grid(), 0, 0)), 0);
    Click(CellPoint(0, 2));  // mark BBB, now first
    QApplication::processEvents();
    EXPECT_GT(RedPixels(RenderCell(form->grid(), 0, 0)), 20) << "the tick of a marked country";
    EXPECT_EQ(RedPixels(RenderCell(form->grid(), 1, 0)), 0);
}

TEST_F(GridTest, AboutBoxIsModalAndShowsTheSameTextsEachTime) {
    TaboutForm* about = form->aboutForm();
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
    EXPECT_EQ(seen, (QStringList{"About Tovix", "Tovix v 1.03", "About Tovix", "Tovix v 1.03"}));
    EXPECT_TRUE(about->BitBtn1->isDefault());
    // The credit line fits its label of 129 x 33 pixels without being cut.
    EXPECT_LE(about->Label2->heightForWidth(about->Label2->width()), about->Label2->height());
}

// A save of `count` countries AAA, AAB, ... with badboy values counting down.
std::vector<Country> Many(int count) {
    std::vector<Country> countries;
    for (int i = 0; i < count; ++i) {
        const std::string tag = {'A', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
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
    EXPECT_EQ(form->model()->rowCount(), 4);

    bool aboutShown = false;
    QTimer::singleShot(0, [&] {
        aboutShown = form->aboutForm()->isVisible();
        form->aboutForm()->BitBtn1->click();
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
    QTableView* frozen = form->grid()->frozenView();
    // A turn of the wheel over the cells, and the keyboard's way to the last row.
    const QPoint over = form->grid()->viewport()->rect().center();
    QWheelEvent wheel(over, form->grid()->viewport()->mapToGlobal(over), {}, {0, -360},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->grid()->viewport(), &wheel);
    ASSERT_GT(form->grid()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->rowAt(1), form->grid()->rowAt(1));
    Click(CellPoint(3, form->grid()->rowAt(1) + 1));
    QTest::keyClick(form->grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->grid()->currentIndex().row(), 59);
    EXPECT_EQ(frozen->rowAt(frozen->viewport()->height() - 2),
              form->grid()->rowAt(form->grid()->viewport()->height() - 2));
}

TEST_F(GridTest, TheCursorNeverHidesUnderTheFixedColumns) {
    Open(Save(kThree));
    form->resize(260, 400);
    QApplication::processEvents();
    QScrollBar* bar = form->grid()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // A press on a tag: the fixed columns are always in view, nothing scrolls.
    Click(CellPoint(1, 2));
    EXPECT_EQ(bar->value(), scrolled);
    // From the last column leftwards: the cursor stays in view right of the fixed columns.
    Click(CellPoint(11, 1));
    for (int i = 0; i < 9; ++i) QTest::keyClick(form->grid(), Qt::Key_Left);
    ASSERT_EQ(form->grid()->currentIndex().column(), 2);
    const int fixedWidth = form->grid()->columnWidth(0) + form->grid()->columnWidth(1);
    EXPECT_GE(form->grid()->visualRect(form->grid()->currentIndex()).left(), fixedWidth);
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
        if (!pressed && form->statusText() == "Extracting DAN...") {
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
    form->setDecimalSymbolSource([&symbol] { return symbol; });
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
    QHeaderView* header = form->grid()->horizontalHeader();
    EXPECT_TRUE(menuAt(header->viewport(), header->viewport()->rect().center()).isEmpty());
    QWidget* cells = form->grid()->viewport();
    EXPECT_TRUE(menuAt(cells, QPoint(cells->width() / 2, cells->height() - 3)).isEmpty())
        << "below the last row";
    const QPoint cell = cells->mapFrom(form.get(), CellPoint(4, 2));
    EXPECT_EQ(menuAt(cells, cell), (QStringList{"Copy", "Copy with headers"}));

    Click(CellPoint(0, 3));  // mark SWE, now first
    QAbstractItemModel* model = form->model();
    form->grid()->selectionModel()->select(QItemSelection(model->index(0, 3), model->index(1, 4)),
                                           QItemSelectionModel::ClearAndSelect);
    form->grid()->copyWithHeadersAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "\tTag\tBB\tTreasury\n*\tSWE\t5\t100\n\tDAN\t9\t300\n");
}

}  // namespace
}  // namespace tovix::app
