// Test entry point: a QCoreApplication (settings, files and processes need one)
// and an isolated settings folder, so no test ever touches the user's settings.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settingsDir.path() + "/system");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
