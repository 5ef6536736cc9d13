/*
 * Takes one report from its definition file to a shown window. run() loads the definition, builds
 * the data source and then the layout from it, and makes the window only when these have
 * succeeded, so a failure up to there ends in a message box and a null result. setAction() is a
 * second way into run() that drops the window pointer.
 */
#include "reports/report_control.h"

#include "reports/report_definition.h"
#include "reports/report_output_window.h"
#include "reports/report_source.h"
#include "services/window_services.h"

#include <QDir>
#include <QLocale>
#include <exception>

namespace cw {

ReportControl::ReportControl(WindowServices& services, Settings settings,
                             std::function<QString()> dataSource, QWidget* windowParent)
    : QObject(windowParent), services_(services), settings_(std::move(settings)),
      dataSource_(std::move(dataSource)), windowParent_(windowParent) {}

QString ReportControl::reportFilePath() const {
    // QDir::filePath returns an absolute file name as it is, so the folder counts only for a
    // relative one.
    return QDir(settings_.reportFolder).filePath(settings_.reportFileName);
}

QRect ReportControl::windowGeometry() const {
    return QRect(settings_.windowLeft * kPixelsPerUnit, settings_.windowTop * kPixelsPerUnit,
                 settings_.windowWidth * kPixelsPerUnit, settings_.windowHeight * kPixelsPerUnit);
}

void ReportControl::setAction(int action) {
    action_ = action;
    if (action == 1) {
        run();
    }
}

ReportOutputWindow* ReportControl::run() {
    // Puts the pointer back before the box opens, so the hourglass does not stay while the user
    // reads it.
    auto refuse = [this](const QString& prompt) -> ReportOutputWindow* {
        services_.setMousePointer(PointerDefault);
        services_.messageBox(prompt, MsgExclamation, kReportBoxTitle);
        return nullptr;
    };
    services_.setMousePointer(PointerHourglass);
    QString error;
    std::optional<ReportDefinition> definition = loadReportDefinition(reportFilePath(), &error);
    if (!definition) {
        return refuse(error);
    }
    // Copied now because the definition is moved into the layout, and the message for a failure
    // still needs the title.
    const QString title = definition->title;
    std::unique_ptr<ReportLayout> layout;
    try {
        // Built first, while the definition still has its contents; the next statement moves them
        // away.
        auto source = std::make_unique<ReportSource>(dataSource(), *definition);
        layout = std::make_unique<ReportLayout>(std::move(*definition), std::move(source),
                                                PageFormat::forLocale(QLocale()),
                                                QDate::currentDate(), layoutOptions_);
        // The first page is read now, so a catalogue that fails there fails here, once.
        layout->content(0);
    } catch (const std::exception& e) {
        return refuse(QStringLiteral("The report \"%1\" cannot be run: %2")
                          .arg(title, QString::fromUtf8(e.what())));
    }
    auto* window = new ReportOutputWindow(std::move(layout), services_, windowParent_);
    window->setWindowTitle(settings_.windowTitle);
    window->setHelpCommand(helpCommand_);
    window->setGeometry(windowGeometry());
    window->show();
    // A window the user asked for takes the keyboard; some managers would leave it behind the
    // main window's focus otherwise.
    window->raise();
    window->activateWindow();
    services_.setMousePointer(PointerDefault);
    return window;
}

} // namespace cw
