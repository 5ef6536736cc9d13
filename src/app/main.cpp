#include "app/command_line.h"
#include "app/display_check.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "services/frame_cache_style.h"
#include "services/qt_window_services.h"
#include "services/window_icon.h"
#include "store/process_memory.h"
#include "transfer/transfer_command.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Import and export work on the catalogue of the current folder with no window or display.
int runTransfer(int argc, char** argv, const cw::CommandLine& command) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cw::runTransferCommand(command.arguments, out, err);
}

// The options answered on the terminal, with no window and no display.
int answerOnTerminal(int argc, char** argv, const cw::CommandLine& command) {
    using Action = cw::CommandLine::Action;
    switch (command.action) {
    case Action::ShowVersion:
        print(stdout, cw::versionText() + QLatin1Char('\n'));
        return 0;
    case Action::ShowHelp:
        print(stdout, cw::helpText());
        return 0;
    case Action::Transfer:
        return runTransfer(argc, argv, command);
    case Action::Refuse:
    case Action::OpenWindow:
        break;
    }
    print(stderr, QStringLiteral("cratewise: %1\nTry 'cratewise --help' for the options.\n")
                      .arg(command.error));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    cw::tuneAllocator();
    const cw::CommandLine command = cw::parseCommandLine(cw::argumentsOf(argc, argv));
    if (command.action != cw::CommandLine::Action::OpenWindow) {
        return answerOnTerminal(argc, argv, command);
    }
    if (const std::optional<QString> missing = cw::missingDisplay(cw::systemDisplayEnvironment())) {
        print(stderr, *missing + QLatin1Char('\n'));
        return 1;
    }

    std::optional<cw::PlatformFailureGuard> platformGuard(std::in_place);
    QApplication app(argc, argv);
    platformGuard.reset();

    QApplication::setApplicationName(QStringLiteral("Cratewise"));
    QApplication::setApplicationVersion(cw::programVersion());
    QApplication::setDesktopFileName(QStringLiteral("cratewise"));
    cw::installQtTranslations(app);
    // Under Fusion a move repainted every box's rounded frame from scratch.
    cw::installFrameCacheStyle();
    // The program ends through its own Exit and close box, with every window at once.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(cw::cratewiseIcon());
    cw::limitQtWorkerThreads();

    cw::QtWindowServices services;
    return cw::runCratewise(app, services);
}
