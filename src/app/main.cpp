#include "app/catalogue_holder.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "services/font_warnings.h"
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
#include <vector>

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Import and export work on the catalogue with no window or display.
int runTransfer(int argc, char** argv, const cw::CommandLine& command) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const cw::HolderKind kind = command.transfer.kind == cw::TransferRequest::Kind::Import
                                    ? cw::HolderKind::Import
                                    : cw::HolderKind::Export;
    const cw::HolderAnswer held = cw::askHolder(command.catalogue, false);
    if (held.state == cw::HolderAnswer::State::Answered) {
        err << "cratewise: " << cw::heldMessage(command.catalogue, held.kind, kind) << '\n';
        return 1;
    }
    // A window started meanwhile is told what holds the catalogue.
    const cw::HolderServer holder(command.catalogue, kind);
    return cw::runTransferCommand(command.transfer, out, err);
}

// QApplication's argv: the program's name and Qt's own options, as Qt reads them. Qt keeps
// the pointers for the application's life.
class QtArguments {
public:
    QtArguments(const char* program, const QStringList& options) {
        bytes_.push_back(QByteArray(program));
        for (const QString& o : options) {
            bytes_.push_back(o.toLocal8Bit());
        }
        for (QByteArray& b : bytes_) {
            pointers_.push_back(b.data());
        }
        pointers_.push_back(nullptr);
        argc_ = int(bytes_.size());
    }
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> bytes_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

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
    cw::DisplayEnvironment display = cw::systemDisplayEnvironment();
    // -platform on the command line outranks QT_QPA_PLATFORM, for Qt and so for the check.
    if (const qsizetype at = command.qtArguments.indexOf(QStringLiteral("-platform"));
        at >= 0 && at + 1 < command.qtArguments.size()) {
        display.platform = command.qtArguments.at(at + 1).toLocal8Bit();
    }
    if (const std::optional<QString> missing = cw::missingDisplay(display)) {
        print(stderr, *missing + QLatin1Char('\n'));
        return 1;
    }

    cw::installFontWarningFilter();
    QtArguments qtArguments(argc > 0 ? argv[0] : "cratewise", command.qtArguments);
    std::optional<cw::PlatformFailureGuard> platformGuard(std::in_place);
    QApplication app(qtArguments.argc(), qtArguments.argv());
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
    // A Cratewise of this user's holding the catalogue already: it comes to the front, and
    // this start ends before any splash.
    const cw::HolderAnswer held = cw::askHolder(command.catalogue, true);
    if (held.state == cw::HolderAnswer::State::Answered) {
        if (held.kind == cw::HolderKind::Window) {
            print(stderr, QStringLiteral("cratewise: \"%1\" is open in Cratewise already; its "
                                         "window is brought to the front.\n")
                              .arg(command.catalogue));
            return 0;
        }
        const QString message =
            cw::heldMessage(command.catalogue, held.kind, cw::HolderKind::Window);
        print(stderr, QStringLiteral("cratewise: ") + message + QLatin1Char('\n'));
        services.messageBox(message, cw::MsgExclamation, cw::kApplicationTitle);
        return 1;
    }
    cw::StartupOptions options;
    options.cataloguePath = command.catalogue;
    return cw::runCratewise(app, services, options);
}
