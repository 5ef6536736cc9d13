#include "app/qt_translations.h"
#include "app/startup.h"
#include "services/qt_window_services.h"
#include "services/window_icon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cratewise"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("cratewise"));
    cw::installQtTranslations(app);
    // The program ends through its own Exit and close box, with every window at once.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(cw::cratewiseIcon());
    cw::QtWindowServices services;
    return cw::runCratewise(app, services);
}
