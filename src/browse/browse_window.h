#pragma once

#include "browse/list_selection.h"
#include "store/album_list_sql.h"
#include "store/keyset.h"
#include "store/side_readers.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTableView;

namespace cw {

class AlbumListModel;
class ListWindowModel;
class WindowServices;

// The "Albums" window: every album of the catalogue as a table, a quick filter over Artist,
// Title and Label above it, sorted by a click on a column's header. Enter or a double-click
// hands the album to the main window (albumChosen). A top-level window of its own, so it has
// its place in the taskbar and in Alt+Tab; its size, place and column widths are kept in the
// user's settings.
class BrowseWindow : public QWidget {
    Q_OBJECT
public:
    // Throws DbError naming the file when the catalogue cannot be read. keys, when given (the
    // main window's record set's), open the list at once; its own are read meanwhile.
    BrowseWindow(WindowServices& services, QString cataloguePath, SideReading reading = {},
                 std::optional<Keyset> keys = {}, QWidget* parent = nullptr);
    ~BrowseWindow() override;

    // Opens the list holding one field to a value: an exact text of Artist, Label, Media Type
    // or Music Type (the general order; a null low: no value), a Year Recorded from low to
    // high, or a Date Purchased year (an int low, to an int high when given) or its days from
    // low to high (ISO text, "1994-01-01" .. "1994-12-31"). The quick filter is cleared; the
    // window is shown and raised.
    void showFiltered(Field field, const QVariant& low, const QVariant& high = {});

    void setHelpCommand(std::function<void()> command) { helpCommand_ = std::move(command); }
    // File > Export's counterpart: writes the keys shown, in their order, to a CSV file.
    using ExportCommand =
        std::function<void(const std::function<bool(std::int64_t&)>& nextKey, std::int64_t count)>;
    void setExportCommand(ExportCommand command) { exportCommand_ = std::move(command); }

    // The whole list; the table shows a window of it (ListWindowModel) moved by scrollBar().
    AlbumListModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QScrollBar* scrollBar() const { return scroll_; }
    // The current row and the selection, by place in the whole list.
    int currentRow() const { return selection_.current(); }
    const ListSelection& selection() const { return selection_; }
    // Makes row current and alone selected, and scrolls it into view.
    void setCurrentRow(int row);
    QLineEdit* filterBox() const { return filter_; }
    QCheckBox* wholeFieldBox() const { return wholeField_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* exportButton() const { return export_; }

    // Copies the selected rows as tab-separated text with a header line.
    void copySelection();
    // Shows the list's rows again when the catalogue changed since it last looked.
    void catalogueMayHaveChanged();

signals:
    // The user chose this album (Enter or a double-click).
    void albumChosen(std::int64_t key);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The list from row top on at the top of the table.
    void showFrom(int top);
    void ensureVisible(int row);
    int visibleRows() const;
    void updateScrollRange();
    // The selection and the current row as the table's window shows them.
    void applySelection();
    // The keys and clicks the table would otherwise take: they move over the whole list.
    bool tableKey(QKeyEvent* key);
    bool viewportEvent(QEvent* event);
    void moveTo(int row, Qt::KeyboardModifiers modifiers);
    void applyFilter();
    // Lets go of a list held to one field (showFiltered) when the quick filter is empty; false
    // when there was none.
    bool showAllAlbums();
    void updateStatus();
    void chooseCurrent();
    void exportShown();
    void restoreSettings();
    void setDefaultColumnWidths();
    void saveSettings() const;
    void guarded(const std::function<void()>& handler);

    WindowServices& services_;
    AlbumListModel* model_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QCheckBox* wholeField_ = nullptr;
    QLabel* count_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableView* table_ = nullptr;
    ListWindowModel* window_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    ListSelection selection_;
    QPushButton* export_ = nullptr;
    ListFilter columnFilter_; // from showFiltered, until the quick filter is used
    std::function<void()> helpCommand_;
    ExportCommand exportCommand_;
};

} // namespace cw
