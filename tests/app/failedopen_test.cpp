// SPDX-License-Identifier: GPL-3.0-or-later
// A save opened while a table is shown that fails to load leaves the table's save the one that
// refreshes, exports and gathers the history.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/savebuilder.h"
#include "windowtest.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

const QString kInvalid = QStringLiteral("Invalid File Type or File do not Exist!");

// A save of two countries; `treasury` is Sweden's, so that each version shows its own figure.
std::string TwoCountries(int treasury) {
    return testing::SaveWith(
        {{.tag = "SWE", .treasury = std::to_string(treasury)}, {.tag = "DAN", .treasury = "10"}});
}

class FailedOpenTest : public WindowTest {
protected:
    FailedOpenTest() : WindowTest(std::nullopt) {}

    // Sweden's treasury as the table shows it.
    QString SwedishTreasury() const {
        for (int r = 0; r < form->Model()->rowCount(); ++r) {
            if (form->Model()->Text(r, 1) == "SWE") return form->Model()->Text(r, 4);
        }
        return {};
    }
    // The game saves the table's save again, with another figure and a later time.
    void Rewrite(const std::string& save, int treasury) {
        const auto before = fs::last_write_time(save);
        dir.Write(fs::path(save).lexically_relative(dir.Path()).string(), TwoCountries(treasury));
        fs::last_write_time(save, before + std::chrono::seconds(10));
    }
};

struct Way {
    const char* name;
    std::function<void(const std::string&)> open;
};

struct Failure {
    const char* name;
    std::function<std::string(testing::TempDir&)> make;  // gives the file's path
    bool errorBox;                                       // else the plain message
};

TEST_F(FailedOpenTest, TheTablesSaveRefreshesExportsAndGathersHistoryAfterAFailedOpen) {
    const std::vector<Way> ways = {
        {"the open dialog", [this](const std::string& p) { Open(p); }},
        {"a drop",
         [this](const std::string& p) {
             Drop(*form, QUrl::fromLocalFile(QString::fromStdString(p)).toEncoded() + "\r\n");
         }},
        {"the command line",
         [this](const std::string& p) {
             form->OpenAtStart(p);
             Activate();
         }},
    };
    std::vector<Failure> failures = {
        {"no save", [](testing::TempDir& d) { return d.Write("notes/notes.eug", "just notes\n"); },
         false},
        {"a malformed figure",
         [](testing::TempDir& d) {
             return d.Write("notes/broken.eug",
                            testing::SaveWith({{.tag = "NOR"}, {.tag = "SWE", .badboy = "x"}}));
         },
         true},
    };
#ifndef _WIN32
    failures.push_back({"a FIFO (Cannot open file)",
                        [](testing::TempDir& d) {
                            const std::string fifo = (d.Path() / "notes/pipe.eug").string();
                            fs::create_directories(d.Path() / "notes");
                            fs::remove(fifo);
                            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                            return fifo;
                        },
                        true});
#endif
    form->show();
    int n = 0;
    for (const Way& way : ways) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(way.name) + ", " + failure.name);
            const std::string save =
                dir.Write("saves/game" + std::to_string(++n) + ".eug", TwoCountries(100));
            Open(save);
            ASSERT_EQ(SwedishTreasury(), "100");
            prompts.messages.clear();
            prompts.errors.clear();

            const std::string bad = failure.make(dir);
            way.open(bad);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return prompts.messages.size() + prompts.errors.size() == 1; }, 5000));
            EXPECT_EQ(prompts.messages.size(), failure.errorBox ? 0 : 1);
            const QString badName = QString::fromStdString(fs::path(bad).filename().string());
            EXPECT_TRUE(form->FileStatusText().startsWith(badName + " could not be read at "))
                << form->FileStatusText().toStdString();
            EXPECT_EQ(fs::path(form->Cycle().SaveFileName()), fs::path(save));

            // F5 reads the table's save, rewritten meanwhile.
            Rewrite(save, 200);
            Trigger("btnRefresh");
            EXPECT_EQ(SwedishTreasury(), "200");
            EXPECT_FALSE(form->FileStatusText().contains(QStringLiteral("could not be read")))
                << "the next read clears the failure: " << form->FileStatusText().toStdString();

            // So does switching back.
            Rewrite(save, 300);
            Activate();
            EXPECT_EQ(SwedishTreasury(), "300");

            // The export is suggested beside the table's save, under its name.
            Trigger("actionExport");
            ASSERT_FALSE(prompts.saveRequests.empty());
            const SaveFileRequest& request = prompts.saveRequests.back();
            EXPECT_EQ(QDir::fromNativeSeparators(request.directory + request.fileName),
                      QDir::fromNativeSeparators(QString::fromStdString(
                          (fs::path(save).parent_path() / ("game" + std::to_string(n) + ".csv"))
                              .string())));

            // The history holds the table's three versions.
            const auto& saves = form->Cycle().History().Saves();
            ASSERT_EQ(saves.size(), 3u);
            for (const auto& point : saves) EXPECT_EQ(fs::path(point.path), fs::path(save));

            EXPECT_EQ(prompts.messages.size() + prompts.errors.size(), 1)
                << "no box comes again: " << prompts.messages.join('|').toStdString()
                << prompts.errors.join('|').toStdString();
        }
    }
}

// Without a table, the chosen save is watched at once: the next refresh tries it again, as the
// game may not have written it yet.
TEST_F(FailedOpenTest, WithoutATableTheChosenSaveIsTriedAgain) {
    const std::string save = (dir.Path() / "saves/later.eug").string();
    fs::create_directories(dir.Path() / "saves");
    for (const char* way : {"the open dialog", "the command line"}) {
        SCOPED_TRACE(way);
        Restart();
        fs::remove(save);
        prompts.messages.clear();
        if (std::string(way) == "the command line") {
            form->OpenAtStart(save);
            form->show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.messages.isEmpty(); }, 10000));
        } else {
            Open(save);
        }
        EXPECT_EQ(prompts.messages, QStringList{kInvalid});
        dir.Write("saves/later.eug", TwoCountries(100));
        Trigger("btnRefresh");
        EXPECT_EQ(SwedishTreasury(), "100");
        EXPECT_EQ(prompts.messages.size(), 1);
    }
}

}  // namespace
}  // namespace tovix::app
