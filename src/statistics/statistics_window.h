#pragma once

#include "store/album_selection.h"
#include "store/collection_statistics.h"

#include <QMainWindow>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace cw {

class ChartPanel;
class StatisticsCounter;
class WindowServices;

inline const QString kStatisticsCaption = QStringLiteral("Collection Statistics");

// The collection as charts, each with a table of its numbers: totals, media and music types,
// years recorded by decade and within one, purchases over time, the commonest artists and
// labels, and Value by media type. A normal window of its own (taskbar, Alt+Tab). It counts
// on a thread of its own when it opens and again whenever it is activated after another
// connection has changed the catalogue; a count that takes longer than 100 ms says so.
class StatisticsWindow : public QMainWindow {
    Q_OBJECT
public:
    StatisticsWindow(WindowServices& services, QString cataloguePath, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // The panel Save, Print and Copy work on: the one holding the focus, else the first of
    // the tab shown.
    ChartPanel* currentPanel() const;
    ChartPanel* panel(const QString& objectName) const;
    QTabWidget* tabs() const { return tabs_; }
    QComboBox* decadeChooser() const { return decade_; }
    // Counts again if the catalogue changed since the last count (the window does this
    // itself when it is activated).
    void refreshIfChanged();
    bool counting() const;

signals:
    // A bar or a row was chosen: the albums it stands for, and the first of them in stored
    // order (0 when none is left).
    void albumsChosen(const cw::AlbumSelection& which, std::int64_t firstKey);
    // A count has been shown (for tests and the busy indication).
    void statisticsShown();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildTabs();
    void showCounts(const CollectionStatistics& s);
    void showYearsOf(int decade);
    void choose(ChartPanel* panel, int row);
    void startCount();
    void countEnded();
    void saveChart();
    void printChart();
    void copyChart();
    void copyNumbers();
    template <class Handler> void guarded(Handler&& handler);

    WindowServices& services_;
    QString cataloguePath_;
    StatisticsCounter* counter_ = nullptr;
    std::shared_ptr<const CollectionStatistics> shown_;
    QTabWidget* tabs_ = nullptr;
    std::vector<ChartPanel*> panels_;
    QComboBox* decade_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QTimer* busyDelay_ = nullptr;
};

} // namespace cw
