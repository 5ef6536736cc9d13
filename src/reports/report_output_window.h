#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QIODevice;
class QPageLayout;
class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace cw {

class ReportLayout;
class ReportPageView;
class WindowServices;

// The title of the boxes the reports show.
inline const QString kReportBoxTitle = QStringLiteral("Cratewise 1.0");

// Shows a report one page at a time, as it prints: page navigation (Ctrl+Home, Page Up, Page
// Down, Ctrl+End, or a page number), zoom (Ctrl++, Ctrl+-, fit width, fit page or a
// percentage), Print… (Ctrl+P) and Save as PDF… (Ctrl+S); Esc closes. The window owns the run:
// the layout and its connection to the catalogue go when it closes.
//
// While a large report is still being laid out, the pages laid out so far can be read, the
// page count shows as growing ("of 120…"), Last record waits for the last page with the busy
// pointer (any other move stops waiting), and Print and Save wait for the layout with a
// progress box that can be cancelled.
class ReportOutputWindow : public QMainWindow {
    Q_OBJECT
public:
    ReportOutputWindow(std::unique_ptr<ReportLayout> layout, WindowServices& services,
                       QWidget* parent = nullptr);
    ~ReportOutputWindow() override;

    ReportLayout& reportLayout() const { return *layout_; }
    // What F1 runs: the program's help, which applies here too.
    void setHelpCommand(std::function<void()> command) { helpCommand_ = std::move(command); }
    ReportPageView* pageView() const { return view_; }
    int pageCount() const;
    // 0-based.
    int currentPage() const;
    void setCurrentPage(int page); // clamped to the report's pages

    enum class ZoomMode { FitWidth, FitPage, Percent };
    ZoomMode zoomMode() const { return zoomMode_; }
    int zoomPercent() const; // the size shown, 100 being the paper's own size
    void setZoomPercent(int percent);
    void setZoomMode(ZoomMode mode);

    // Writes pages first..last (1-based, inclusive; 0 for all) into a PDF at path, through a
    // temporary file beside it that replaces the file only when all went well. Failures are
    // shown in a box naming the file; false then, or when the user cancelled.
    bool savePdf(const QString& path, int firstPage = 0, int lastPage = 0);
    // Prints pages first..last (1-based, inclusive; 0 for all) on a printer already set up.
    // Failures are shown in a box.
    bool printTo(QPrinter& printer, int firstPage = 0, int lastPage = 0);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    // The print dialog, then the chosen pages printed through the window services, which
    // say when the printer does not take the job.
    void print();
    // The save dialog, then savePdf.
    void saveAsPdf();
    void closeWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addCommand(const QString& text, const char* objectName, const QKeySequence& key,
                        void (ReportOutputWindow::*slot)());
    QToolBar* addBand(const QString& title, const char* objectName);
    void buildToolbar();
    // Puts the toolbar's bands on as many rows as the window's width needs.
    void flowToolbars();
    void applyZoom();
    void updateControls();
    void layoutGrew();
    void stopWaitingForLast();
    // Waits, with a box that can be cancelled, until every page is laid out; false when
    // cancelled or the layout failed (which has been said).
    bool waitForLayout(const QString& doing);
    // Writes pages firstPage..lastPage (1-based, 0 for the ends) as PDF with a progress box;
    // false if cancelled.
    bool writePdf(QIODevice& out, int firstPage, int lastPage, const QPageLayout& paper,
                  const QString& doing);
    // Paints pages first..last (0-based) onto a device that has begun; false if cancelled.
    template <class Device>
    bool paintPages(Device& device, QPainter& painter, int first, int last, const QString& doing);

    std::unique_ptr<ReportLayout> layout_;
    WindowServices& services_;
    QScrollArea* scroll_ = nullptr;
    ReportPageView* view_ = nullptr;
    std::vector<QToolBar*> bands_;
    std::vector<bool> breakBefore_;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QLabel* albums_ = nullptr;
    QComboBox* zoomChoice_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    ZoomMode zoomMode_ = ZoomMode::FitWidth;
    int percent_ = 100;
    std::function<void()> helpCommand_;
    bool waitingForLast_ = false;
    bool failureShown_ = false;
};

} // namespace cw
