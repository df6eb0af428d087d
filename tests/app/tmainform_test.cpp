#include "app/tmainform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/regini.h"
#include "fakeprompts.h"
#include "support/tempdir.h"
#include "view/countrygrid.h"
#include "view/countrymodel.h"
#include "view/textcodec.h"

namespace tovix::app {
namespace {

namespace fs = std::filesystem;
using tovix::testing::FakePrompts;
using tovix::testing::TempDir;

const QString kInvalid = QStringLiteral("Invalid File Type or File do not Exist!");

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A small save in the game's layout.
std::string Save(const std::vector<std::pair<std::string, std::string>>& countries) {
    std::string text = "header = {\r\n}\r\n";
    for (const auto& [tag, badboy] : countries) {
        text += "country = {\r\n tag = " + tag + "\r\n badboy = " + badboy +
                "\r\n major = no\r\n treasury = 10.5\r\n income = 2.25\r\n inflation = 0.1\r\n"
                " technology = {\r\n land = { level = 1 }\r\n naval = { level = 2 }\r\n"
                " stability = { level = 3 }\r\n trade = { level = 4 }\r\n"
                " infra = { level = 5 }\r\n }\r\n}\r\n";
    }
    return text;
}

// Moves a file's last-write time by whole seconds, so that its age surely changes.
void Touch(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

class MainFormTest : public ::testing::Test {
protected:
    MainFormTest() {
        dir.Write("app/config/text.csv", ReadBytes(fs::path(TOVIX_EXAMPLES) / "config/text.csv"));
        iniFile = QString::fromStdString((dir.path() / "settings/tovix.ini").string());
        form = std::make_unique<TmainForm>(
            prompts, std::make_unique<RegIni>(iniFile),
            QString::fromStdString((dir.path() / "app").string()) + QLatin1Char('/'));
        form->setEventInterval(0);
    }

    void Open(const std::string& path) {
        prompts.answers.push_back(QString::fromStdString(path));
        form->btnOpenClick();
    }
    QString StoredPath() const {
        return QSettings(iniFile, QSettings::IniFormat).value("TOVIX/LoadPath").toString();
    }
    QStringList Column(int column) const {
        QStringList texts;
        for (int r = 0; r < form->model()->rowCount(); ++r) texts << form->model()->text(r, column);
        return texts;
    }

    TempDir dir;
    QString iniFile;
    FakePrompts prompts;
    std::unique_ptr<TmainForm> form;
};

TEST_F(MainFormTest, StartsWithHiddenGridAndTheToolBarInOrder) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ulmar's Tovix 1.03"));
    EXPECT_TRUE(form->grid()->isHidden());
    QStringList names, tips;
    for (QAction* action : form->findChild<QToolBar*>("ToolBar")->actions()) {
        names << action->objectName();
        tips << action->toolTip();
    }
    EXPECT_EQ(names,
              (QStringList{"btnOpen", "btnRefresh", "btnAutorefresh", "ToolButton1", "btnAbout"}));
    EXPECT_EQ(tips[0], "Open SaveGame");
    EXPECT_EQ(tips[2], "Autorefresh Toggle");
    EXPECT_TRUE(form->findChild<QAction*>("btnAutorefresh")->isChecked());
    EXPECT_EQ(form->state().CountryNames.Lookup("MIN"), "Ming");
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(MainFormTest, OpeningTheSampleShowsTheSameTableAsTovixTable) {
    const std::string save =
        dir.Write("saves/sample.eug", ReadBytes(fs::path(TOVIX_EXAMPLES) / "sample.eug"));
    // The first run offers the save files of the current folder.
    Open(save);
    ASSERT_EQ(prompts.requests.size(), 1u);
    const OpenFileRequest& request = prompts.requests[0];
    EXPECT_EQ(request.initialFileName, "*.eug");
    EXPECT_EQ(request.title, "Open Game");
    EXPECT_EQ(request.filters, (QStringList{"Europa Universalis Game (*.eug)", "All Files (*.*)"}));
    EXPECT_EQ(request.defaultSuffix, "eug");

    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_FALSE(form->grid()->isHidden());
    EXPECT_EQ(form->statusText(), "Finished!");
    // Stored with the system's separators, whatever the dialog gave.
    EXPECT_EQ(StoredPath(), QDir::toNativeSeparators(QString::fromStdString(save)));

    // Every cell as the command-line table prints it (same core, decimal point aside).
    std::istringstream expected(
        ReadBytes(fs::path(TOVIX_EXAMPLES).parent_path() / "tests/tools/sample_expected.tsv"));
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
            EXPECT_EQ(form->model()->text(row, c), want) << "row " << row << " column " << c;
        }
        EXPECT_EQ(form->model()
                      ->data(form->model()->index(row, 1), view::CountryModel::MajorRole)
                      .toBool(),
                  fields[12] == "yes");
        ++row;
    }
    EXPECT_EQ(row, form->model()->rowCount());

    // The next open starts in the folder of the save that loaded.
    prompts.answers.push_back(std::nullopt);
    form->btnOpenClick();
    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_EQ(prompts.requests[1].initialFileName,
              QDir::toNativeSeparators(QString::fromStdString((dir.path() / "saves").string()) +
                                       "/") +
                  "*.eug");
}

TEST_F(MainFormTest, RebuildsOnlyWhenTheFileAgeChanged) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Open(save);
    ASSERT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    const std::int32_t age = form->cycle().LoadedFileAge();

    // Unchanged: no rebuild, but the path is stored again.
    QSettings(iniFile, QSettings::IniFormat).remove("TOVIX");
    form->findChild<QLabel*>("StatusPanel0")->setText("marker");
    form->btnRefreshClick();
    EXPECT_EQ(form->statusText(), "marker");
    EXPECT_EQ(StoredPath(), QString::fromStdString(save));

    // Rewritten with another age: rebuilt, also when the new age is older.
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}}));
    Touch(save, -3600);
    form->btnRefreshClick();
    EXPECT_EQ(Column(1), (QStringList{"DAN", "NOR", "SWE"}));
    EXPECT_NE(form->cycle().LoadedFileAge(), age);

    // Choosing the same file again rebuilds although nothing changed.
    form->findChild<QLabel*>("StatusPanel0")->setText("marker");
    Open(save);
    EXPECT_EQ(form->statusText(), "Finished!");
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
    form->btnRefreshClick();
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
}

TEST_F(MainFormTest, FailuresKeepThePreviousTable) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Open(save);
    ASSERT_EQ(form->model()->rowCount(), 2);
    const std::int32_t age = form->cycle().LoadedFileAge();

    // Not a save: the plain message, nothing else changes.
    dir.Write("a.eug", "Header = {\r\n");
    Touch(save, 10);
    form->btnRefreshClick();
    EXPECT_EQ(prompts.messages, QStringList{kInvalid});

    // A malformed figure: the error box, the previous table, and the age not recorded.
    dir.Write("a.eug", Save({{"NOR", "1"}, {"SWE", "x"}}));
    Touch(save, 20);
    form->btnRefreshClick();
    EXPECT_EQ(prompts.errors, QStringList{"'' is not a valid integer value."});
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    EXPECT_EQ(form->state().Countries.Count(), 2u);
    EXPECT_EQ(form->cycle().LoadedFileAge(), age);

    // Missing: the message again; the path is kept for later refreshes.
    fs::remove(save);
    form->btnRefreshClick();
    EXPECT_EQ(prompts.messages, (QStringList{kInvalid, kInvalid}));
    EXPECT_EQ(Column(1), (QStringList{"DAN", "SWE"}));
    EXPECT_EQ(form->cycle().SaveFileName(), save);
}

TEST_F(MainFormTest, CancellingTheDialogChangesNothing) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    Open(save);
    const std::int32_t age = form->cycle().LoadedFileAge();
    prompts.answers.push_back(std::nullopt);
    form->btnOpenClick();
    EXPECT_EQ(form->cycle().SaveFileName(), save);
    EXPECT_EQ(form->cycle().LoadedFileAge(), age);
    EXPECT_EQ(form->model()->rowCount(), 1);
}

TEST_F(MainFormTest, RefreshWithoutAFileShowsTheMessage) {
    form->btnRefreshClick();
    EXPECT_EQ(prompts.messages, QStringList{kInvalid});
}

TEST_F(MainFormTest, ActivationRefreshesOnlyWithAFileAndAutoRefreshOn) {
    // No file yet: nothing happens, whatever the switch.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.messages.isEmpty());

    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}}));
    Open(save);
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    Touch(save, 10);

    form->findChild<QAction*>("btnAutorefresh")->trigger();  // off
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->model()->rowCount(), 1);

    form->findChild<QAction*>("btnAutorefresh")->trigger();  // on again
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->model()->rowCount(), 1) << "only becoming active refreshes";
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(form->model()->rowCount(), 1) << "the refresh runs queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(form->model()->rowCount(), 2);
}

TEST_F(MainFormTest, RequestsDuringABusyRefreshAreIgnored) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}, {"NOR", "3"}}));
    int nestedAnswers = 0;
    QTimer::singleShot(0, [&] {
        // Inside the running rebuild: none of these may start another one.
        EXPECT_TRUE(form->cycle().Rebuilding());
        form->btnRefreshClick();
        form->btnOpenClick();
        form->FormActivate();
        nestedAnswers = static_cast<int>(prompts.requests.size());
    });
    Open(save);
    EXPECT_EQ(nestedAnswers, 1) << "no dialog opened inside the rebuild";
    EXPECT_EQ(form->model()->rowCount(), 3);

    // A box on screen (here the message for a missing file) also holds back activations.
    fs::remove(save);
    int messagesWhileOpen = -1;
    prompts.onShow = [&] {
        prompts.onShow = nullptr;
        form->FormActivate();
        messagesWhileOpen = static_cast<int>(prompts.messages.size());
    };
    form->btnRefreshClick();
    EXPECT_EQ(messagesWhileOpen, 1);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(MainFormTest, StatusTextsAppearWhileTheSaveIsRead) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "2"}}));
    QStringList seen;
    // Record the status panel every time the scan lets events run.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.back() != form->statusText()) seen << form->statusText();
    });
    probe.start(0);
    Open(save);
    probe.stop();
    EXPECT_EQ(seen, (QStringList{"Finding Country ...", "Extracting SWE...", "Finding Country ...",
                                 "Extracting DAN...", "Finding Country ..."}));
    EXPECT_EQ(form->statusText(), "Finished!");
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
    form->FormActivate();
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(MainFormTest, AStoredPathThatIsNoStringStopsTheOpenCommand) {
    QSettings(iniFile, QSettings::IniFormat).setValue("TOVIX/LoadPath", QStringList{"a", "b"});
    form->btnOpenClick();
    EXPECT_TRUE(prompts.requests.empty());
    EXPECT_EQ(prompts.errors, QStringList{"Invalid data type for 'LoadPath'"});
}

TEST_F(MainFormTest, SizeColumnsFitsTheTextsAndTheWindow) {
    const std::string save = dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "12345678"}}));
    form->resize(1200, 400);
    form->show();
    Open(save);
    const QHeaderView* header = form->grid()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 18 + 1);
    EXPECT_GT(header->sectionSize(3), header->sectionSize(7)) << "BB holds a long number";
    int sum = 0;
    for (int c = 0; c < 12; ++c) sum += header->sectionSize(c);
    EXPECT_EQ(form->frameGeometry().width(), sum + 40) << "columns that fit set the width";

    // Columns wider than the grid's visible area: the window is that area plus 40.
    form->resize(300, 400);
    form->layout()->activate();
    const int visible = form->grid()->viewport()->width();
    dir.Write("a.eug", Save({{"SWE", "1"}, {"DAN", "123456789"}}));
    Touch(save, 10);
    form->btnRefreshClick();
    EXPECT_EQ(form->frameGeometry().width(), visible + 40);
}

TEST_F(MainFormTest, ASaveWithoutCountriesShowsTheHeaderAlone) {
    Open(dir.Write("a.eug", "header = {\r\n}\r\n"));
    EXPECT_FALSE(form->grid()->isHidden());
    EXPECT_EQ(form->model()->rowCount(), 0);
    EXPECT_EQ(form->statusText(), "Finished!");
    EXPECT_EQ(form->model()->headerData(2, Qt::Horizontal).toString(), "Country");
}

}  // namespace
}  // namespace tovix::app
