#pragma once

#include "reports/report_layout.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace cw {

class ReportOutputWindow;
class WindowServices;

// An invisible control of a window that runs one prepared report. Its stored settings are
// fixed when it is made; setting the run property (setAction(1)) reads the definition file,
// opens the data source and shows the report in an output window of its own, with the stored
// title, place and size. Each run is complete in itself: the control keeps nothing between
// runs, so running twice shows two windows.
//
// The output window's place and size are in the control's own unit of two device-independent
// pixels, so 100, 100, 490, 300 puts a 980 x 600 window at 200, 200 (Qt scales device-
// independent pixels on high-DPI screens).
class ReportControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kPixelsPerUnit = 2;

    struct Settings {
        QString reportFileName; // the definition file
        QString reportFolder;   // the folder that holds it, an absolute path
        QString windowTitle;    // of the output window; empty for none
        int windowLeft = 0;
        int windowTop = 0;
        int windowWidth = 0;
        int windowHeight = 0;
    };
    // dataSource gives the path of the catalogue to report on. The output windows are
    // children of windowParent and close with it.
    ReportControl(WindowServices& services, Settings settings, std::function<QString()> dataSource,
                  QWidget* windowParent);

    const QString& reportFileName() const { return settings_.reportFileName; }
    const QString& reportFolder() const { return settings_.reportFolder; }
    QString reportFilePath() const;
    const QString& windowTitle() const { return settings_.windowTitle; }
    int windowLeft() const { return settings_.windowLeft; }
    int windowTop() const { return settings_.windowTop; }
    int windowWidth() const { return settings_.windowWidth; }
    int windowHeight() const { return settings_.windowHeight; }
    // The output window's geometry in device-independent pixels.
    QRect windowGeometry() const;
    QString dataSource() const { return dataSource_ ? dataSource_() : QString(); }

    // The run property: 1 runs the report now; other values do nothing.
    int action() const { return action_; }
    void setAction(int action);

    // Runs the report: its output window, or null when it could not run (the reason has been
    // shown in a box that names the file).
    ReportOutputWindow* run();

    // How the runs lay their reports out; tests lower the size from which a report is laid
    // out in the background.
    void setLayoutOptions(ReportLayout::Options options) { layoutOptions_ = options; }
    // What F1 runs in the output windows.
    void setHelpCommand(std::function<void()> command) { helpCommand_ = std::move(command); }

private:
    WindowServices& services_;
    Settings settings_;
    std::function<QString()> dataSource_;
    QWidget* windowParent_;
    int action_ = 0;
    ReportLayout::Options layoutOptions_;
    std::function<void()> helpCommand_;
};

} // namespace cw
