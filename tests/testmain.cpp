// Test entry point: an application object (settings, files, processes and windows need one)
// and an isolated settings folder, so no test ever touches the user's settings.
#ifdef SHELVIO_WINDOW_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef SHELVIO_WINDOW_TESTS
    // Window tests need no display; test discovery at build time runs them too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       settingsDir.path() + "/system");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
