// Every test runs with a real QApplication on the offscreen platform and a fixed locale, so
// windows, key clicks and date formats behave the same on every machine.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Windows that keep their place and column widths keep them in a test folder, never in
    // the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
