// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tmainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStringList>
#include <QTableView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/commandline.h"
#include "app/qtservices.h"
#include "app/statuspanel.h"
#include "app/taboutform.h"
#include "support/savebuilder.h"
#include "lockholder.h"
#include "windowtest.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "view/textcodec.h"
#include "version.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

const QString kInvalid = QStringLiteral("Invalid File Type or File do not Exist!");

using testing::ReadBytes;

// A small save in the game's layout: tags with their badboy values.
std::string Save(const std::vector<std::pair<std::string, std::string>>& countries) {
    std::vector<testing::CountryLines> lines;
    for (const auto& [tag, badboy] : countries) {
        lines.push_back({.tag = tag, .badboy = badboy, .treasury = "10.5", .major = "no"});
    }
    return testing::SaveWith(lines);
}

// Moves a file's last-write time by whole seconds, so that its age surely changes.
void Touch(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

class MainFormTest : public WindowTest {
protected:
    MainFormTest() : WindowTest(ReadBytes(fs::path(TOVIX_EXAMPLES) / "config/text.csv")) {}
};

TEST_F(MainFormTest, StartsWithHiddenGridAndTheToolBarInOrder) {
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Ulmar's Tovix ") + QLatin1String(tovix::kVersion));
    EXPECT_TRUE(form->Grid()->isHidden());
    QStringList names, tips;
    for (QAction* action : form->findChild<QToolBar*>("ToolBar")->actions()) {
        names << action->objectName();
        tips << action->toolTip();
    }
    EXPECT_EQ(names, (QStringList{"btnOpen", "btnRefresh", "btnAutorefresh", "btnShowChanges",
                                  "btnTable", "btnHistory", "separator", "btnAbout"}));
    EXPECT_EQ(tips[0], "Open SaveGame (Ctrl+O)");
    EXPECT_EQ(tips[1], "Refresh (F5)");
    EXPECT_EQ(tips[2], "Autorefresh Toggle");
    EXPECT_TRUE(form->findChild<QAction*>("btnAutorefresh")->isChecked());
    EXPECT_EQ(tips[3], "Show changes since the previous read");
    EXPECT_EQ(tips[4], "Table: export (Ctrl+E), filter (Ctrl+F)");
    EXPECT_EQ(tips[5], "History of the save (Ctrl+H)");
    EXPECT_TRUE(form->findChild<QAction*>("btnShowChanges")->isChecked());
    EXPECT_EQ(form->State().CountryNames.Lookup("MIN"), "Ming");
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MainFormTest, OpeningTheSampleShowsTheSameTableAsTovixTable) {
    const std::string save =
        dir.Write("saves/sample.eug", ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug"));
    // The first run offers the user's documents.
    Open(save);
    ASSERT_EQ(prompts.requests.size(), 1u);
    const OpenFileRequest& request = prompts.requests[0];
    EXPECT_EQ(request.directory, FirstOpenFolder()) << "no save loaded yet";
    EXPECT_EQ(request.title, "Open Game");
    EXPECT_EQ(request.filters, (QStringList{"Europa Universalis Game (*.eug)", "All Files (*.*)"}));
    EXPECT_EQ(request.defaultSuffix, "eug");

    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_FALSE(form->Grid()->isHidden());
    EXPECT_EQ(form->StatusText(), "Finished!");
    // Stored with the system's separators, whatever the dialog gave.
    EXPECT_EQ(StoredPath(), QDir::toNativeSeparators(QString::fromStdString(save)));

    // Every cell as the command-line table prints it (same core, decimal point aside).
    std::istringstream expected(ReadBytes(TOVIX_SAMPLE_TSV));
    std::string line;
    std::getline(expected, line);  // header
    const char point = SystemDecimalSymbol();
    int row = 0;
    while (std::getline(expected, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 13u);
        for (int c = 1; c <= 11; ++c) {
            QString want = view::DecodeSystemText(fields[static_cast<std::size_t>(c)]);
            if (c >= 4 && c <= 6) want.replace('.', QChar::fromLatin1(point));
            EXPECT_EQ(form->Model()->Text(row, c), want) << "row " << row << " column " << c;
        }
        EXPECT_EQ(form->Model()
                      ->data(form->Model()->index(row, 1), view::CountryModel::MajorRole)
                      .toBool(),
                  fields[12] == "yes");
        ++row;
    }
    EXPECT_EQ(row, form->Model()->rowCount());

    // The next open starts in the folder of the save that loaded.
    prompts.answers.push_back(QString());  // cancel
    Trigger("btnOpen");
    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_EQ(
        prompts.requests[1].directory,
        QDir::toNativeSeparators(QString::fromStdString((dir.Path() / "saves").string()) + "/"));
}

TEST_F(MainFormTest, RebuildsOnlyWhenTheSaveChanged) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Open(save);
    ASSERT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    const std::int32_t age = form->Cycle().LoadedFileAge();

    // Unchanged: no rebuild, but the path is stored again.
    QSettings(iniFile, QSettings::IniFormat).remove("TOVIX");
    form->findChild<QLabel*>("StatusPanel0")->setText("marker");
    Trigger("btnRefresh");
    EXPECT_EQ(form->StatusText(), "marker");
    EXPECT_EQ(StoredPath(), QString::fromStdString(save));

    // Rewritten with another age: rebuilt, also when the new age is older.
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}}));
    Touch(save, -3600);
    Trigger("btnRefresh");
    EXPECT_EQ(Column(1), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_NE(form->Cycle().LoadedFileAge(), age);

    // Written again within the same two-second step of the age (as the game may finish a save
    // that was read half written): rebuilt, since its size and fine-grained times changed.
    const auto written = std::filesystem::last_write_time(save);
    const std::int32_t sameAge = form->Cycle().LoadedFileAge();
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}, {"FIN", "4"}}));
    std::filesystem::last_write_time(save, written);
    Trigger("btnRefresh");
    EXPECT_EQ(Column(1), (QStringList{"DAN", "FIN", "NOR", "SWE"}));
    EXPECT_EQ(form->Cycle().LoadedFileAge(), sameAge);
    form->findChild<QLabel*>("StatusPanel0")->setText("marker");
    Trigger("btnRefresh");
    EXPECT_EQ(form->StatusText(), "marker");

    // Choosing the same file again rebuilds although nothing changed.
    form->findChild<QLabel*>("StatusPanel0")->setText("marker");
    Open(save);
    EXPECT_EQ(form->StatusText(), "Finished!");
}

// A save whose time the file age cannot hold (before 1980 or after 2107: an archive that kept no
// times, a clock set wrong) opens, stays as it is while unchanged, and rebuilds when it changes,
// also when the time is set back to the same moment; the history keeps its time as it is.
TEST_F(MainFormTest, ASaveOfAnyTimeOpensAndRebuildsWhenItChanges) {
    using std::chrono::seconds;
    for (const std::int64_t since1970 : {0LL, 315489600LL, 4354862400LL, 7258118400LL}) {
        SCOPED_TRACE(since1970);
        const auto time =
            std::chrono::file_clock::from_sys(std::chrono::sys_time<seconds>(seconds(since1970)));
        const std::string name = "timeless-" + std::to_string(since1970) + ".eug";
        const std::string save = dir.Write(name, Save({{"SWE", "1"}}));
        fs::last_write_time(save, time);
        Open(save);
        ASSERT_EQ(Column(1), (QStringList{"SWE"}));
        EXPECT_EQ(form->Cycle().LoadedFileAge(), -1);
        EXPECT_EQ(form->Cycle().History().Saves().back().fileTime, since1970 * 1'000'000'000);

        form->findChild<QLabel*>("StatusPanel0")->setText("marker");
        Trigger("btnRefresh");
        EXPECT_EQ(form->StatusText(), "marker");

        dir.Write(name, Save({{"SWE", "1"}, {"DAN", "2"}}));
        fs::last_write_time(save, time);
        Trigger("btnRefresh");
        EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
        EXPECT_EQ(form->Cycle().History().Saves().size(), 2u);
    }
}

TEST_F(MainFormTest, ASaveWrittenDuringTheRebuildIsPickedUpByTheNextRefresh) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    // The game writes the save while the table is being rebuilt.
    bool written = false;
    QTimer::singleShot(0, [&] {
        dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
        Touch(save, 10);
        written = true;
    });
    Open(save);
    ASSERT_TRUE(written);
    EXPECT_EQ(Column(1), (QStringList{"SWE"}));
    Trigger("btnRefresh");
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
}

// A save of several megabytes is read on a second thread while it is scanned: the table is the
// same as from a plain read, on the first open and on refreshes with other figures and LF line
// ends (which are scanned again once made CR LF).
TEST_F(MainFormTest, ALargeSaveGivesItsWholeTable) {
    constexpr int kCountries = 12000;
    const auto TagOf = [](int i) {
        return std::string{static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
                           static_cast<char>('A' + i % 26)};
    };
    const auto Large = [&](int step, std::string_view eol) {
        std::vector<testing::CountryLines> lines;
        for (int i = 0; i < kCountries; ++i) {
            lines.push_back({.tag = TagOf(i), .badboy = std::to_string(i * step)});
        }
        return testing::SaveWith(lines, eol);
    };
    // Every row holds its own country's figure, whatever order the table is in.
    const auto ExpectFigures = [&](int step) {
        ASSERT_EQ(form->Model()->rowCount(), kCountries);
        QStringList want;
        QStringList got;
        for (int r = 0; r < kCountries; ++r) {
            const std::string tag = form->Model()->Text(r, 1).toStdString();
            const int i = (tag[0] - 'A') * 676 + (tag[1] - 'A') * 26 + (tag[2] - 'A');
            want << QString::number(i * step);
            got << form->Model()->Text(r, 3);
        }
        EXPECT_EQ(got, want);
    };
    const std::string save = dir.Write("big.eug", Large(1, "\r\n"));
    ASSERT_GT(fs::file_size(save), std::uintmax_t{2} << 20);
    Open(save);
    ExpectFigures(1);
    EXPECT_EQ(form->StatusText(), "Finished!");

    dir.Write("big.eug", Large(3, "\n"));
    Touch(save, 10);
    Trigger("btnRefresh");
    ExpectFigures(3);
    dir.Write("big.eug", Large(2, "\r\n"));
    Touch(save, 20);
    Trigger("btnRefresh");
    ExpectFigures(2);
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(MainFormTest, ThePanelNamesTheFileThatFailedAndTheTableStillShown) {
    Open(dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}})));
    ASSERT_EQ(form->Model()->rowCount(), 2);
    const QString table = form->FileStatusText();
    ASSERT_TRUE(table.startsWith(QStringLiteral("a.eug, read "))) << table.toStdString();

    Open(dir.Write("notes.eug", "Header = {\r\n"));  // not a save: the message, then the panel
    EXPECT_EQ(prompts.messages, QStringList{kInvalid});
    const QRegularExpression failed(
        QStringLiteral("^notes\\.eug could not be read at "
                       "\\d\\d:\\d\\d:\\d\\d; the table is "));
    EXPECT_TRUE(failed.match(form->FileStatusText()).hasMatch())
        << form->FileStatusText().toStdString();
    EXPECT_TRUE(form->FileStatusText().endsWith(table)) << form->FileStatusText().toStdString();

    Open(dir.Write("c.eug", Save({{"NOR", "1"}, {"SWE", "x"}})));  // the error box
    EXPECT_EQ(prompts.errors, QStringList{"'' is not a valid integer value."});
    EXPECT_TRUE(form->FileStatusText().startsWith(QStringLiteral("c.eug could not be read at ")))
        << form->FileStatusText().toStdString();
    EXPECT_TRUE(form->FileStatusText().endsWith(table));
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
}

TEST_F(MainFormTest, FailuresKeepThePreviousTable) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Open(save);
    ASSERT_EQ(form->Model()->rowCount(), 2);
    const std::int32_t age = form->Cycle().LoadedFileAge();

    // Not a save: the plain message, nothing else changes.
    dir.Write("a.eug", "Header = {\r\n");
    Touch(save, 10);
    Trigger("btnRefresh");
    EXPECT_EQ(prompts.messages, QStringList{kInvalid});

    // A malformed figure: the error box, the previous table, and the age not recorded.
    dir.Write("a.eug", Save({{"NOR", "1"}, {"SWE", "x"}}));
    Touch(save, 20);
    Trigger("btnRefresh");
    EXPECT_EQ(prompts.errors, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    EXPECT_EQ(form->State().Countries.Count(), 2u);
    EXPECT_EQ(form->Cycle().LoadedFileAge(), age);

    // Missing: the message again; the path is kept for later refreshes.
    fs::remove(save);
    Trigger("btnRefresh");
    EXPECT_EQ(prompts.messages, (QStringList{kInvalid, kInvalid}));
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    EXPECT_EQ(form->Cycle().SaveFileName(), save);
}

TEST_F(MainFormTest, CancellingTheDialogChangesNothing) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    Open(save);
    const std::int32_t age = form->Cycle().LoadedFileAge();
    prompts.answers.push_back(QString());  // cancel
    Trigger("btnOpen");
    EXPECT_EQ(form->Cycle().SaveFileName(), save);
    EXPECT_EQ(form->Cycle().LoadedFileAge(), age);
    EXPECT_EQ(form->Model()->rowCount(), 1);
}

TEST_F(MainFormTest, RefreshWithoutAFileShowsTheMessage) {
    Trigger("btnRefresh");
    EXPECT_EQ(prompts.messages, QStringList{kInvalid});
}

TEST_F(MainFormTest, ActivationRefreshesOnlyWithAFileAndAutoRefreshOn) {
    // No file yet: nothing happens, whatever the switch.
    Activate();
    EXPECT_TRUE(prompts.messages.isEmpty());

    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    Open(save);
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Touch(save, 10);

    form->findChild<QAction*>("btnAutorefresh")->trigger();  // off
    Activate();
    EXPECT_EQ(form->Model()->rowCount(), 1);

    form->findChild<QAction*>("btnAutorefresh")->trigger();  // on again
    SetActive(false);
    EXPECT_EQ(form->Model()->rowCount(), 1) << "only becoming active refreshes";
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(form->Model()->rowCount(), 1) << "the refresh runs queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Model()->rowCount(), 2);
}

// A file dialog of the system's own is no Qt window: while it is up, Qt takes the program for
// inactive, and for active again once it closes. Neither that nor a box or the about box of
// Tovix's own is the player switching back.
TEST_F(MainFormTest, OwnDialogsAreNoSwitchingBack) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    const auto refreshed = [&] { return form->FileStatusText().contains(", unchanged at "); };
    SetActive(true);  // the player is in Tovix
    prompts.onAsk = [] { SetActive(false); };
    Open(save);
    SetActive(true);
    EXPECT_FALSE(refreshed()) << form->FileStatusText().toStdString();

    // The about box, closed.
    QTimer::singleShot(0, [&] {
        SetActive(false);
        form->AboutForm()->BitBtn1->click();
    });
    Trigger("btnAbout");
    SetActive(true);
    EXPECT_FALSE(refreshed()) << form->FileStatusText().toStdString();

    // The export dialog, cancelled.
    Trigger("actionExport");
    SetActive(true);
    EXPECT_FALSE(refreshed()) << form->FileStatusText().toStdString();

    // Leaving at once after a dialog closed is leaving: coming back refreshes.
    Activate();
    EXPECT_TRUE(refreshed()) << form->FileStatusText().toStdString();

    // A message box: the open dialog's answer is no save.
    prompts.onAsk = nullptr;
    prompts.onShow = [] { SetActive(false); };
    prompts.answers.push_back(QString::fromStdString(dir.Write("notes.txt", "no save")));
    Trigger("btnOpen");
    SetActive(true);
    EXPECT_EQ(prompts.messages.size(), 1) << "the activation after the box read nothing again";
}

TEST_F(MainFormTest, RequestsDuringABusyRefreshAreIgnored) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}}));
    int nestedAnswers = 0;
    QTimer::singleShot(0, [&] {
        // Inside the running rebuild: none of these may start another one.
        EXPECT_TRUE(form->Cycle().Rebuilding());
        Trigger("btnRefresh");
        Trigger("btnOpen");
        Activate();
        nestedAnswers = static_cast<int>(prompts.requests.size());
    });
    Open(save);
    EXPECT_EQ(nestedAnswers, 1) << "no dialog opened inside the rebuild";
    EXPECT_EQ(form->Model()->rowCount(), 3);

    // A box on screen (here the message for a missing file) also holds back activations.
    fs::remove(save);
    int messagesWhileOpen = -1;
    prompts.onShow = [&] {
        prompts.onShow = nullptr;
        Activate();
        messagesWhileOpen = static_cast<int>(prompts.messages.size());
    };
    Trigger("btnRefresh");
    EXPECT_EQ(messagesWhileOpen, 1);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(MainFormTest, StatusTextsAppearWhileTheSaveIsRead) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    QStringList seen;
    // Record the status panel every time the scan lets events run.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.back() != form->StatusText()) seen << form->StatusText();
    });
    probe.start(0);
    Open(save);
    probe.stop();
    EXPECT_EQ(seen, (QStringList{"Finding Country ...", "Extracting SWE...", "Finding Country ...",
                                 "Extracting DAN...", "Finding Country ..."}));
    EXPECT_EQ(form->StatusText(), "Finished!");
}

TEST_F(MainFormTest, ClosingDuringARebuildStopsItAndThenCloses) {
    const std::string first = dir.Write("a.eug", Save({{"SWE", "1"}}));
    Open(first);
    form->show();
    const std::string second = dir.Write("b.eug", Save({{"DAN", "1"}, {"NOR", "2"}}));
    QTimer::singleShot(0, [&] { form->close(); });
    Open(second);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Column(1), (QStringList{"SWE"})) << "the table stays as it was";
    EXPECT_TRUE(prompts.errors.isEmpty());
    // A late activation after the close does nothing.
    Activate();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A stored path that is no text (written by hand: a list; a number) is reported once in the run
// and then counts as absent: the dialog opens where it would without one, and the next save that
// loads is stored over it.
TEST_F(MainFormTest, AStoredPathThatIsNoStringIsReportedOnceAndMendedByTheNextLoad) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        const char* what;
        const char* line;
    };
    for (const Case& c : {Case{"a list", "LoadPath=saves/a, b.eug"},
                          Case{"a number", "LoadPath=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"}}) {
        SCOPED_TRACE(c.what);
        auto window = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.Path() / "app").string()) + QLatin1Char('/'));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        dir.Write("settings/tovix.ini", std::string("[TOVIX]\n") + c.line + "\n");
        prompts.errors.clear();
        prompts.requests.clear();
        for (int press = 0; press < 2; ++press) {
            prompts.answers.push_back(QString());  // cancel
            QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        }
        EXPECT_EQ(prompts.errors, QStringList{"Invalid data type for 'LoadPath'"});
        ASSERT_EQ(prompts.requests.size(), 2u);
        EXPECT_EQ(prompts.requests[0].directory, FirstOpenFolder());
        EXPECT_EQ(prompts.requests[1].directory, FirstOpenFolder());

        const std::string save = dir.Write("saves/a.eug", Save({{"SWE", "1"}}));
        prompts.answers.push_back(QString::fromStdString(save));
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(window->Model()->rowCount(), 1);
        EXPECT_EQ(StoredPath(), QDir::toNativeSeparators(QString::fromStdString(save)));
        prompts.answers.push_back(QString());
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        ASSERT_EQ(prompts.requests.size(), 4u);
        EXPECT_EQ(prompts.requests[3].directory,
                  QDir::toNativeSeparators(QString::fromStdString((dir.Path() / "saves").string()) +
                                           QLatin1Char('/')));
        EXPECT_EQ(prompts.errors.size(), 1);
    }
}

// Another program that holds the settings file's lock (a second Tovix in the middle of a store)
// never blocks the window: the tables are shown, the failed store is reported once in the run,
// and once the lock is let go the next save that loads is stored.
TEST_F(MainFormTest, ASettingsLockHeldByAnotherProgramNeverBlocksAndIsReportedOnce) {
    fs::create_directories(dir.Path() / "settings");
    const QString lockFile = iniFile + QStringLiteral(".lock");
    const std::string a = dir.Write("a.eug", Save({{"SWE", "1"}}));
    const std::string b = dir.Write("b.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    LockHolder holder(lockFile);
    ASSERT_EQ(holder.Said(), "locked");
    Open(a);
    EXPECT_EQ(form->Model()->rowCount(), 1);
    const QStringList reported = {QString::fromStdString(
        "The last folder could not be stored: another program holds the settings lock " +
        CorePath(lockFile) + ".")};
    EXPECT_EQ(prompts.errors, reported);
    Open(b);
    EXPECT_EQ(form->Model()->rowCount(), 2);
    Trigger("btnRefresh");
    Activate();
    EXPECT_EQ(prompts.errors, reported);
    EXPECT_EQ(StoredPath(), "");

    holder.Release();
    Open(a);
    EXPECT_EQ(form->Model()->rowCount(), 1);
    EXPECT_EQ(StoredPath(), QString::fromStdString(a));
    EXPECT_EQ(prompts.errors, reported);
}

#ifndef _WIN32
// A settings file that is a FIFO or a folder never blocks the window: the dialog opens where it
// would without a stored path, the save's table is shown although it cannot be stored, and the
// failed store is reported once in the run, not at every refresh.
TEST_F(MainFormTest, ASettingsFileThatIsNoRegularFileNeverBlocksAndIsReportedOnce) {
    const std::string file = iniFile.toStdString();
    fs::create_directories(fs::path(file).parent_path());
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        auto window = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.Path() / "app").string()) + QLatin1Char('/'));
        window->SetEventInterval(0);
        prompts.errors.clear();
        prompts.requests.clear();
        const std::string save = dir.Write("saves/a.eug", Save({{"SWE", "1"}}));
        prompts.answers.push_back(QString::fromStdString(save));
        window->findChild<QAction*>(QStringLiteral("btnOpen"))->trigger();
        ASSERT_EQ(prompts.requests.size(), 1u);
        EXPECT_EQ(prompts.requests[0].directory, FirstOpenFolder());
        EXPECT_EQ(window->Model()->rowCount(), 1);
        EXPECT_EQ(prompts.errors, QStringList{"Failed to set data for 'LoadPath'"});

        // Refreshed, by hand and on switching back: rebuilt each time, reported no more.
        dir.Write("saves/a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
        Touch(save, 10);
        window->findChild<QAction*>(QStringLiteral("btnRefresh"))->trigger();
        EXPECT_EQ(window->Model()->rowCount(), 2);
        dir.Write("saves/a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}}));
        Touch(save, 20);
        Activate();
        EXPECT_EQ(window->Model()->rowCount(), 3);
        EXPECT_EQ(prompts.errors.size(), 1);
        EXPECT_FALSE(fs::is_regular_file(file));
        fs::remove(file);
    }
}
#endif

// A program folder without a name table of its own.
class WithoutNamesTest : public WindowTest {
protected:
    WithoutNamesTest() : WindowTest(std::nullopt) {}
};

TEST_F(WithoutNamesTest, NamesComeFromTheNearestTableAboveASaveThatLoads) {
    ASSERT_TRUE(form->State().CountryNames.Lookup("SWE").Empty());
    // A save outside any game: no names. Then a save two levels below a game's folder: its
    // table is read, and shown at once although that save's age is not new.
    Open(dir.Write("elsewhere/a.eug", Save({{"SWE", "1"}})));
    EXPECT_EQ(Column(2), QStringList{""});
    dir.Write("game/config/text.csv", "SWE;Sweden;\r\nREB;Rebels;\r\n");
    const std::string save = dir.Write("game/save games/old/b.eug", Save({{"SWE", "1"}}));
    Open(save);
    EXPECT_EQ(Column(2), QStringList{"Sweden"});
    // Read once: a table nearer to a later save changes nothing.
    dir.Write("game/save games/config/text.csv", "SWE;Svea;\r\nREB;Rebels;\r\n");
    Open(save);
    EXPECT_EQ(Column(2), QStringList{"Sweden"});
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MainFormTest, CountryBlocksTheScanPassedOverAreReported) {
    // SWE's block lacks its technology, which the scan then takes from DAN's block: DAN is lost.
    std::string text = testing::SaveWith({{.tag = "SWE"}, {.tag = "DAN"}, {.tag = "NOR"}});
    const std::size_t technology = text.find(" technology = {");
    text.erase(technology, text.find(" }\r\n}\r\n", technology) + 3 - technology);
    Open(dir.Write("a.eug", text));
    EXPECT_EQ(Column(1), (QStringList{"NOR", "SWE"}));
    EXPECT_EQ(form->StatusText(), "Finished!");
    EXPECT_TRUE(form->FileStatusText().startsWith(
        "1 country block skipped: the save is not in the expected order; a.eug, read "))
        << form->FileStatusText().toStdString();
    Trigger("btnRefresh");
    EXPECT_TRUE(form->FileStatusText().startsWith("1 country block skipped"))
        << "the warning stays while the save is unchanged";
}

TEST_F(MainFormTest, ASaveCutShortOrEndedEarlyByANulIsReported) {
    // DAN's block has lost its end, and a NUL stands before bytes that are left out.
    std::string text = testing::SaveWith({{.tag = "SWE"}, {.tag = "DAN"}});
    ASSERT_EQ(text.substr(text.size() - 3), "}\r\n");
    text.resize(text.size() - 3);
    const std::size_t nul = text.size();
    text += std::string(1, '\0') + "}\r\n";
    Open(dir.Write("a.eug", text));
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    EXPECT_EQ(form->StatusText(), "Finished!");
    EXPECT_TRUE(form->FileStatusText().startsWith(
        "a.eug: the save ends inside a block: it was cut short, and the table may lack "
        "countries; a.eug: a NUL byte at offset " +
        QString::number(nul) +
        " ends the save's text: the bytes after it are left out; a.eug, "
        "read "))
        << form->FileStatusText().toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MainFormTest, AStoredPathLongerThanAnyPathNamesNoFolder) {
    QSettings(iniFile, QSettings::IniFormat)
        .setValue("TOVIX/LoadPath", QString(2'000'000, QLatin1Char('a')) + "/a.eug");
    prompts.answers.push_back(QString());  // cancel
    Trigger("btnOpen");
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].directory, FirstOpenFolder());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MainFormTest, SizeColumnsFitsTheTextsAndTheWindow) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "12345678"}}));
    form->resize(1200, 400);
    form->show();
    Open(save);
    const QHeaderView* header = form->Grid()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 18 + 1);
    EXPECT_GT(header->sectionSize(3), header->sectionSize(7)) << "BB holds a long number";
    int sum = 0;
    for (int c = 0; c < 12; ++c) sum += header->sectionSize(c);
    EXPECT_EQ(form->frameGeometry().width(), sum + 40) << "columns that fit set the width";

    // Columns wider than the grid's visible area: the window is that area plus 40.
    form->resize(300, 400);
    form->layout()->activate();
    const int visible = form->Grid()->viewport()->width();
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "123456789"}}));
    Touch(save, 10);
    Trigger("btnRefresh");
    EXPECT_EQ(form->frameGeometry().width(), visible + 40);
}

TEST_F(MainFormTest, ASaveWithoutCountriesShowsTheHeaderAlone) {
    Open(dir.Write("a.eug", "header = {\r\n}\r\n"));
    EXPECT_FALSE(form->Grid()->isHidden());
    EXPECT_EQ(form->Model()->rowCount(), 0);
    EXPECT_EQ(form->StatusText(), "Finished!");
    EXPECT_EQ(form->Model()->headerData(2, Qt::Horizontal).toString(), "Country");
}

TEST_F(MainFormTest, EveryColumnFitsOnFirstOpenAndTheWindowKeepsItsWidth) {
    const std::string save =
        dir.Write("sample.eug", ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug"));
    form->show();
    ASSERT_EQ(form->frameGeometry().size(), TmainForm::kOuterSize);
    Open(save);
    QApplication::processEvents();

    // Each column is 8 pixels wider than its widest text in the bold grid font, header
    // included, and nothing more: the sort chevron takes no width.
    QFont bold = view::CountryModel::GridFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int sum = 0;
    for (int c = 0; c < 12; ++c) {
        int widest =
            metrics.horizontalAdvance(form->Model()->headerData(c, Qt::Horizontal).toString());
        for (const QString& text : Column(c))
            widest = std::max(widest, metrics.horizontalAdvance(text));
        const int want = c == 0 ? 18 : 8 + widest;
        EXPECT_EQ(form->Grid()->columnWidth(c), want + 1) << "column " << c;
        sum += form->Grid()->columnWidth(c);
    }
    // Every column is in view without scrolling sideways, and the window is their sum plus 40.
    EXPECT_EQ(form->Grid()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(form->frameGeometry().width(), sum + 40);

    // Rebuilds of the same save leave the width as it is.
    for (int i = 1; i <= 3; ++i) {
        Touch(save, 10 * i);
        Trigger("btnRefresh");
        EXPECT_EQ(form->frameGeometry().width(), sum + 40) << "rebuild " << i;
    }
}

TEST_F(MainFormTest, TheSecondPanelNamesTheSaveAndWhenItWasRead) {
    const std::string save = dir.Write("saves/a.eug", Save({{"SWE", "1"}}));
    Open(save);
    const QString read = form->FileStatusText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^a\\.eug, read \\d\\d:\\d\\d:\\d\\d$"))
                    .match(read)
                    .hasMatch())
        << read.toStdString();
    Trigger("btnRefresh");
    EXPECT_TRUE(form->FileStatusText().startsWith(read + ", unchanged at "))
        << form->FileStatusText().toStdString();
    EXPECT_EQ(form->StatusText(), "Finished!") << "the first panel keeps its texts";
}

// A save named on the command line or dropped on the window opens as one chosen in the dialog.
class OpenAtStartTest : public MainFormTest {
protected:
    std::string Sample(const std::string& name) {
        return dir.Write(name, ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug"));
    }
    void Show() {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    bool TableShown() {
        return QTest::qWaitFor([this] { return !form->Grid()->isHidden(); }, 10000);
    }
};

TEST_F(OpenAtStartTest, TheSaveOpensWithTheFirstActivationWhichIsNoRefreshOfIt) {
    const std::string save = Sample("saves/game.eug");
    form->SetActivationWait(60'000);  // however busy the machine, the activation comes first
    form->OpenAtStart(FullPath(save));
    SetActive(false);  // the program starts inactive, whatever a test before this one left
    Show();
    SetActive(true);  // where showing the window did not make it active already
    ASSERT_TRUE(TableShown());
    EXPECT_EQ(form->Model()->rowCount(), 40);
    EXPECT_EQ(StoredPath(), QDir::toNativeSeparators(QString::fromStdString(save)));
    EXPECT_FALSE(form->FileStatusText().contains(QStringLiteral("unchanged")))
        << form->FileStatusText().toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(OpenAtStartTest, TheSaveOpensAMomentAfterTheWindowShowsWhenNoActivationComes) {
    form->OpenAtStart(Sample("saves/game.eug"));
    Show();
    EXPECT_TRUE(TableShown());
}

TEST_F(OpenAtStartTest, AFileThatIsNoSaveOrIsMissingShowsTheMessage) {
    for (const std::string& file : {dir.Write("saves/notes.txt", "no countries here\n"),
                                    (dir.Path() / "gone.eug").string()}) {
        prompts.messages.clear();
        auto fresh = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.Path() / "app").string()) + QLatin1Char('/'));
        fresh->OpenAtStart(file);
        fresh->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }, 10000)) << file;
        EXPECT_EQ(prompts.messages, QStringList{kInvalid}) << file;
        EXPECT_TRUE(fresh->Grid()->isHidden());
    }
    EXPECT_TRUE(StoredPath().isEmpty());
}

TEST_F(OpenAtStartTest, ADroppedSaveOpens) {
    Show();
    const std::string save = Sample("saves/dropped game.eug");
    Drop(*form, QUrl::fromLocalFile(QString::fromStdString(save)).toEncoded() + "\r\n");
    ASSERT_TRUE(TableShown());
    EXPECT_EQ(StoredPath(), QDir::toNativeSeparators(QString::fromStdString(save)));

    // Dragged in from another program whose data reads as empty once let go: the file read as
    // it came in opens.
    const std::string other = Sample("saves/other game.eug");
    Drop(*form, QUrl::fromLocalFile(QString::fromStdString(other)).toEncoded() + "\r\n",
         QByteArray());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return StoredPath() == QDir::toNativeSeparators(QString::fromStdString(other)); }));
}

#ifndef _WIN32
// A path's bytes need not be UTF-8: the save named on the command line or dropped opens, refreshes
// by F5 and on switching back, and is stored byte for byte. At the next start the dialog opens in
// the nearest folder of the stored path that Qt can name, since it cannot list the others.
TEST_F(OpenAtStartTest, APathThatIsNotUtf8OpensRefreshesAndIsStored) {
    const std::string dropped = Sample("saves/\xF6.eug");
    const std::string named = Sample("saves/\xE9t\xE9/game.eug");
    const auto newWindow = [&] {
        auto window = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.Path() / "app").string()) + QLatin1Char('/'));
        window->SetEventInterval(0);
        return window;
    };
    for (const std::string& save : {dropped, named}) {
        SCOPED_TRACE(save);
        auto window = newWindow();
        if (save == named) window->OpenAtStart(FullPath(save));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (save == dropped) {
            Drop(*window,
                 "file://" + QByteArray::fromStdString(save).toPercentEncoding("/") + "\r\n");
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Grid()->isHidden(); }, 10000));
        EXPECT_EQ(window->Model()->rowCount(), 40);
        EXPECT_EQ(RegIni(iniFile).ReadString("TOVIX", "LoadPath", ""), save);

        dir.Write(fs::path(save).lexically_relative(dir.Path()).string(), Save({{"SWE", "1"}}));
        Touch(save, 10);
        QTest::keyClick(window.get(), Qt::Key_F5);
        EXPECT_EQ(window->Model()->rowCount(), 1);
        dir.Write(fs::path(save).lexically_relative(dir.Path()).string(),
                  Save({{"SWE", "1"}, {"DAN", "2"}}));
        Touch(save, 20);
        Activate();
        EXPECT_EQ(window->Model()->rowCount(), 2);
        EXPECT_TRUE(prompts.messages.isEmpty())
            << prompts.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts.errors.isEmpty())
            << prompts.errors.join(QLatin1Char('|')).toStdString();

        // The export starts in the nearest folder the dialog can show, under the save's name.
        window->findChild<QAction*>("actionExport")->trigger();
        ASSERT_FALSE(prompts.saveRequests.empty());
        const SaveFileRequest& request = prompts.saveRequests.back();
        EXPECT_EQ(request.directory,
                  QString::fromStdString((dir.Path() / "saves").string()) + QLatin1Char('/'));
        if (save == named) {
            EXPECT_EQ(request.fileName, QStringLiteral("game.csv"));
        }
    }

    auto next = newWindow();
    next->show();
    next->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(next.get()));
    prompts.answers.push_back(QString());  // cancel
    QTest::keyClick(next.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].directory,
              QString::fromStdString((dir.Path() / "saves").string()) + QLatin1Char('/'));
}
#endif

}  // namespace
}  // namespace tovix::app
