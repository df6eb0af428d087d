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
    QString IniFile() const { return QString::fromStdString((dir.path() / "tovix.ini").string()); }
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

}  // namespace
}  // namespace tovix::app
