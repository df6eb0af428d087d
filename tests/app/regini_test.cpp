// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/regini.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include "support/tempdir.h"
#include "support/throwmsg.h"

namespace tovix::app {
namespace {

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

#ifndef _WIN32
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
