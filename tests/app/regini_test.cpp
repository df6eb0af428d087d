// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/regini.h"

#include <gtest/gtest.h>

#include <QLockFile>
#include <QSettings>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "app/qtservices.h"
#include "lockholder.h"
#include "support/asnobody.h"
#include "support/tempdir.h"
#include "support/throwmsg.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tovix::app {
namespace {

namespace fs = std::filesystem;

class RegIniTest : public ::testing::Test {
protected:
    QString IniFile() const { return QString::fromStdString((dir.Path() / "tovix.ini").string()); }
    tovix::testing::TempDir dir;
};

TEST_F(RegIniTest, ReadsWhatItWroteAndTheDefaultBefore) {
    RegIni regIni(IniFile());
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", ""), "");
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", "dflt"), "dflt");
    regIni.WriteString("TOVIX", "LoadPath", "/saves/a, b;c=d.eug");
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", ""), "/saves/a, b;c=d.eug");
    EXPECT_EQ(QSettings(IniFile(), QSettings::IniFormat).value("TOVIX/LoadPath").toString(),
              QStringLiteral("/saves/a, b;c=d.eug"));
}

TEST_F(RegIniTest, AValueThatIsNoStringIsAnError) {
    {
        QSettings settings(IniFile(), QSettings::IniFormat);
        settings.setValue("TOVIX/LoadPath", QStringList{"a", "b"});
    }
    RegIni regIni(IniFile());
    EXPECT_THROW_MSG(regIni.ReadString("TOVIX", "LoadPath", ""),
                     "Invalid data type for 'LoadPath'");
}

TEST_F(RegIniTest, ACorruptFileReadsAsEmptyAndTheNextWriteRepairsIt) {
    dir.Write("tovix.ini", "[TOVIX\nLoadPath=\"unterminated\n\x01\x02");
    RegIni regIni(IniFile());
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", "dflt"), "dflt");
    regIni.WriteString("TOVIX", "LoadPath", "/saves/a.eug");
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", ""), "/saves/a.eug");
}

TEST_F(RegIniTest, StoringTheValueItHoldsLeavesTheFileAlone) {
    RegIni regIni(IniFile());
    regIni.WriteString("TOVIX", "LoadPath", "/saves/a.eug");
    // Marked so that any rewrite of the file would show.
    {
        QSettings settings(IniFile(), QSettings::IniFormat);
        settings.setValue("Other/Mark", 1);
    }
    dir.Write("tovix.ini", dir.Read("tovix.ini") + "; kept\n");
    regIni.WriteString("TOVIX", "LoadPath", "/saves/a.eug");
    EXPECT_NE(dir.Read("tovix.ini").find("; kept"), std::string::npos) << "the file was rewritten";

    // A different value is written.
    regIni.WriteString("TOVIX", "LoadPath", "/saves/b.eug");
    EXPECT_EQ(dir.Read("tovix.ini").find("; kept"), std::string::npos);
    EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", ""), "/saves/b.eug");
}

// A store never waits long for a lock that another program holds, nor takes it away, however long
// it is held: it fails at once after a short wait, and then after one look, each time with the
// same message (which the window shows once). A read does not wait at all. Once the lock is let
// go, or left behind by a program that has ended, the next store succeeds.
TEST_F(RegIniTest, ALockHeldByAnotherProgramIsNeverWaitedForLongNorTakenAway) {
    const QString lockFile = IniFile() + QStringLiteral(".lock");
    const std::string locked =
        "The last folder could not be stored: another program holds the "
        "settings lock " +
        CorePath(lockFile);
    RegIni regIni(IniFile());
    regIni.WriteString("TOVIX", "LoadPath", "/saves/a.eug");
    {
        LockHolder holder(lockFile);
        ASSERT_EQ(holder.Said(), "locked");
        EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", ""), "/saves/a.eug");
        for (int i = 0; i < 2; ++i) {
            EXPECT_THROW_MSG(regIni.WriteString("TOVIX", "LoadPath", "/saves/b.eug"), locked);
        }
        EXPECT_EQ(RegIni(IniFile()).ReadString("TOVIX", "LoadPath", ""), "/saves/a.eug");
        qint64 pid = 0;
        ASSERT_TRUE(QLockFile(lockFile).getLockInfo(&pid, nullptr, nullptr));
        EXPECT_EQ(pid, holder.Pid()) << "the holder's lock was taken away";
        holder.Release();
    }
    regIni.WriteString("TOVIX", "LoadPath", "/saves/b.eug");
    EXPECT_EQ(RegIni(IniFile()).ReadString("TOVIX", "LoadPath", ""), "/saves/b.eug");

    LockHolder crashed(lockFile);
    ASSERT_EQ(crashed.Said(), "locked");
    crashed.Kill();
    regIni.WriteString("TOVIX", "LoadPath", "/saves/c.eug");
    EXPECT_EQ(RegIni(IniFile()).ReadString("TOVIX", "LoadPath", ""), "/saves/c.eug");
    EXPECT_FALSE(fs::exists(FileSystemPath(lockFile)));
}

#ifndef _WIN32
// A settings file that is no regular file is never opened (a FIFO would block the window until
// another program wrote to it): it reads as empty and a store in it fails, leaving it as it is.
// So does a lock file beside it that is no regular file, which the settings library would read.
TEST_F(RegIniTest, ASettingsFileThatIsNoRegularFileIsNeverOpened) {
    const std::string file = (dir.Path() / "tovix.ini").string();
    const std::string fifo = (dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string kept;  // what must still be there afterwards
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, file},
        {"a folder", [&] { fs::create_directory(file); }, file},
        {"a link to a FIFO", [&] { fs::create_symlink(fifo, file); }, file},
        {"a FIFO as the lock file",
         [&] {
             dir.Write("tovix.ini", "[TOVIX]\nLoadPath=/saves/a.eug\n");
             ASSERT_EQ(::mkfifo((file + ".lock").c_str(), 0600), 0);
         },
         file + ".lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const fs::file_type type = fs::symlink_status(c.kept).type();
        RegIni regIni(IniFile());
        EXPECT_EQ(regIni.ReadString("TOVIX", "LoadPath", "dflt"), "dflt");
        EXPECT_THROW_MSG(regIni.WriteString("TOVIX", "LoadPath", "/saves/b.eug"),
                         "Failed to set data for 'LoadPath'");
        EXPECT_EQ(fs::symlink_status(c.kept).type(), type);
        fs::remove(file + ".lock");
        fs::remove(file);
    }
}

// A settings file this user may not read or write, for a user that permissions hold for (as root,
// in a child that has become nobody): it reads as empty and a store fails, leaving it as it was.
TEST_F(RegIniTest, ASettingsFileThatCannotBeReadOrWrittenReadsAsEmptyAndTakesNothing) {
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string readOnly = dir.Write("ro/tovix.ini", "[TOVIX]\nLoadPath=/saves/a.eug\n");
    const std::string writeOnly = dir.Write("wo/tovix.ini", "[TOVIX]\nLoadPath=/saves/a.eug\n");
    for (const char* folder : {"ro", "wo"}) fs::permissions(dir.Path() / folder, fs::perms::all);
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(writeOnly,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    const auto holds = [&] {
        const auto failedStore = [](const std::string& file) {
            try {
                RegIni(QString::fromStdString(file)).WriteString("TOVIX", "LoadPath", "/b.eug");
            } catch (const std::exception& e) {
                return std::string(e.what()) == "Failed to set data for 'LoadPath'";
            }
            return false;
        };
        return RegIni(QString::fromStdString(readOnly)).ReadString("TOVIX", "LoadPath", "") ==
                   "/saves/a.eug" &&
               RegIni(QString::fromStdString(writeOnly)).ReadString("TOVIX", "LoadPath", "d") ==
                   "d" &&
               failedStore(readOnly) && failedStore(writeOnly);
    };
    testing::ExpectAsNobody(holds);
    fs::permissions(writeOnly, fs::perms::owner_all);
    EXPECT_EQ(dir.Read("ro/tovix.ini"), "[TOVIX]\nLoadPath=/saves/a.eug\n");
    EXPECT_EQ(dir.Read("wo/tovix.ini"), "[TOVIX]\nLoadPath=/saves/a.eug\n");
}

TEST_F(RegIniTest, APathThatIsNotUtf8KeepsItsBytes) {
    const std::string path =
        "/saves/s\xE9"
        "d\xFF.eug";
    RegIni regIni(IniFile());
    regIni.WriteString("TOVIX", "LoadPath", path);
    EXPECT_EQ(RegIni(IniFile()).ReadString("TOVIX", "LoadPath", ""), path);
    regIni.WriteString("TOVIX", "LoadPath", "/saves/\xC3\xA9.eug");  // UTF-8: stored as text
    EXPECT_EQ(QSettings(IniFile(), QSettings::IniFormat).value("TOVIX/LoadPath").toString(),
              QString::fromUtf8("/saves/\u00E9.eug"));
}
#endif

}  // namespace
}  // namespace tovix::app
