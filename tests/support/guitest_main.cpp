#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// GoogleTest with a QApplication on the offscreen platform, so that no test opens a real window
// or touches the user's own settings.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
