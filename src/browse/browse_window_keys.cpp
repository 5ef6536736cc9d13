// The album list's moves: the table holds a window of the list, so the keys, clicks and the
// wheel that would move within the table move over the whole list here instead.
#include "browse/browse_window.h"

#include "browse/album_list_model.h"
#include "browse/list_window_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

namespace cw {
namespace {

// Rows kept above the top row in the window, so a step up seldom moves the window.
constexpr int kRowsAbove = 100;
constexpr int kRowsAWheelStep = 3;

} // namespace

// Whole rows that fit in the viewport: 610 pixels at 20 a row give 30. The inner guard keeps the
// divisor above zero, the outer one makes a page at least one row even when the viewport has no
// height.
int BrowseWindow::visibleRows() const {
    const int height = table_->verticalHeader()->defaultSectionSize();
    return std::max(1, table_->viewport()->height() / std::max(1, height));
}

void BrowseWindow::updateScrollRange() {
    const int rows = model_->rowCount();
    const int visible = visibleRows();
    // The bar's signals are held back while its range changes, as that may also change its value.
    // showFrom is then called directly, so the table is brought into line even when the value
    // stayed the same. With 1000 rows and 30 visible the range ends at 970, which puts the last
    // row at the bottom.
    QSignalBlocker block(scroll_);
    scroll_->setRange(0, std::max(0, rows - visible));
    scroll_->setPageStep(visible);
    scroll_->setSingleStep(1);
    block.unblock();
    showFrom(scroll_->value());
}

// top is a row of the whole list. The window moves only when the rows wanted run past either of
// its ends: a move for top 5000 starts it at 4900, and the table's own bar then goes to 100.
void BrowseWindow::showFrom(int top) {
    const int visible = visibleRows();
    const int offset = window_->offset();
    if (top < offset || top + visible > offset + ListWindowModel::kWindowRows) {
        window_->setOffset(std::max(0, top - kRowsAbove));
        // The table's own bar learns the window's rows now, not at its next layout.
        table_->doItemsLayout();
    }
    QScrollBar* inner = table_->verticalScrollBar();
    // setValue cuts its argument to the bar's maximum, so a maximum that is still too small needs
    // another layout first.
    if (inner->maximum() < top - window_->offset()) {
        table_->doItemsLayout();
    }
    inner->setValue(top - window_->offset());
}

void BrowseWindow::ensureVisible(int row) {
    const int top = scroll_->value();
    const int visible = visibleRows();
    if (row < top) {
        scroll_->setValue(row);
    } else if (row >= top + visible) {
        // The least scroll that shows row, as the bottom line: with 30 visible from 0, row 30
        // gives 1.
        scroll_->setValue(row - visible + 1);
    }
}

void BrowseWindow::applySelection() {
    QItemSelectionModel* model = table_->selectionModel();
    const int offset = window_->offset();
    const int size = window_->rowCount();
    QItemSelection shown;
    for (const auto& [first, last] : selection_.ranges()) {
        // List rows become window rows, cut to the window's ends. With offset 100 and 50 rows,
        // 90..110 becomes 0..10, while 0..20 gives 0 and -80 and is skipped because a exceeds b.
        const int a = std::max(first, offset) - offset;
        const int b = std::min(last, offset + size - 1) - offset;
        if (a <= b) {
            shown.select(window_->index(a, 0), window_->index(b, kListColumnCount - 1));
        }
    }
    model->select(shown, QItemSelectionModel::ClearAndSelect);
    const int current = selection_.current() - offset;
    // The column of the current cell outlives a move between rows; with no current cell it is 0.
    const int column = std::max(0, table_->currentIndex().column());
    if (current >= 0 && current < size) {
        // NoUpdate moves the current cell without touching the selection just set.
        model->setCurrentIndex(window_->index(current, column), QItemSelectionModel::NoUpdate);
    } else {
        model->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
}

void BrowseWindow::setCurrentRow(int row) {
    // A row outside the list is ignored here, where moveTo would clamp it.
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    selection_.selectOnly(row);
    // Scrolling comes before applySelection, which reads the window's offset and so must run after
    // any move of the window.
    ensureVisible(row);
    applySelection();
}

void BrowseWindow::moveTo(int row, Qt::KeyboardModifiers modifiers) {
    const int rows = model_->rowCount();
    if (rows == 0) {
        return;
    }
    // Callers may pass rows beyond either end: page up from row 10 with 30 visible asks for -20
    // and lands on 0.
    row = std::clamp(row, 0, rows - 1);
    if (modifiers & Qt::ShiftModifier) {
        selection_.extendTo(row);
    } else {
        selection_.selectOnly(row);
    }
    ensureVisible(row);
    applySelection();
}

bool BrowseWindow::tableKey(QKeyEvent* key) {
    const int current = selection_.current();
    const int page = visibleRows();
    const Qt::KeyboardModifiers mods = key->modifiers();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        guarded([this] { chooseCurrent(); });
        return true;
    case Qt::Key_Up:
        moveTo(current < 0 ? 0 : current - 1, mods);
        return true;
    case Qt::Key_Down:
        // With no current row, -1 + 1 makes the first Down land on row 0.
        moveTo(current + 1, mods);
        return true;
    case Qt::Key_PageUp:
        moveTo(current < 0 ? 0 : current - page, mods);
        return true;
    case Qt::Key_PageDown:
        moveTo(current + page, mods);
        return true;
    case Qt::Key_Home:
        moveTo(0, mods);
        return true;
    case Qt::Key_End:
        moveTo(model_->rowCount() - 1, mods);
        return true;
    case Qt::Key_A:
        if (mods & Qt::ControlModifier) {
            selection_.selectAll(model_->rowCount());
            applySelection();
            return true;
        }
        // An A without Ctrl goes on to the type-ahead below.
        break;
    default:
        break;
    }
    // Type-ahead: a printable key goes on in the filter.
    const QString text = key->text();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Control characters such as Escape, Tab and Backspace are not printable, so they are left to
    // the table. Space is left to it as well.
    if (plain && !text.isEmpty() && text.at(0).isPrint() && text != QStringLiteral(" ")) {
        // The focus moves too, so the keys that follow go straight to the filter.
        filter_->setFocus(Qt::OtherFocusReason);
        filter_->insert(text);
        return true;
    }
    return false;
}

bool BrowseWindow::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::Resize:
        updateScrollRange();
        // The table still needs the resize for its own layout, so the event is passed on.
        return false;
    case QEvent::Wheel: {
        // One wheel step is 120 units: a delta of -240 gives -2 steps and moves the list down 6
        // rows.
        const int steps = static_cast<QWheelEvent*>(e)->angleDelta().y() / 120;
        scroll_->setValue(scroll_->value() - steps * kRowsAWheelStep);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const int local = table_->rowAt(int(mouse->position().y()));
        // A click below the last row is swallowed and leaves the selection as it was.
        if (local < 0) {
            return true;
        }
        // rowAt counts within the window, the selection within the whole list.
        const int row = window_->offset() + local;
        const int column = table_->columnAt(int(mouse->position().x()));
        table_->setFocus(Qt::MouseFocusReason);
        if (mouse->modifiers() & Qt::ControlModifier) {
            selection_.toggle(row);
        } else if (mouse->modifiers() & Qt::ShiftModifier) {
            selection_.extendTo(row);
        } else {
            selection_.selectOnly(row);
        }
        applySelection();
        // applySelection keeps the old column, so the clicked one is set after it.
        if (column >= 0) {
            table_->selectionModel()->setCurrentIndex(window_->index(local, column),
                                                      QItemSelectionModel::NoUpdate);
        }
        if (e->type() == QEvent::MouseButtonDblClick) {
            guarded([this] { chooseCurrent(); });
        }
        return true;
    }
    case QEvent::MouseMove:
        return true; // no drag selection within the window: Shift+click extends instead
    default:
        return false;
    }
}

bool BrowseWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == table_->viewport()) {
        return viewportEvent(e) || QWidget::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, e);
    }
    auto* key = static_cast<QKeyEvent*>(e);
    // Escape works in two stages: with text in the filter it only clears the text, and with the
    // filter empty it goes on to showAllAlbums.
    if (watched == filter_ && key->key() == Qt::Key_Escape && !filter_->text().isEmpty()) {
        filter_->clear();
        return true;
    }
    if ((watched == filter_ || watched == table_) && key->key() == Qt::Key_Escape &&
        key->modifiers() == Qt::NoModifier) {
        // guarded returns nothing, so the result comes out through the captured variable. While it
        // stays false, the key goes on to the checks below.
        bool shown = false;
        guarded([&] { shown = showAllAlbums(); });
        if (shown) {
            return true;
        }
    }
    // These keys only hand the focus to the table: Enter here chooses no album, and an existing
    // current row is kept.
    if (watched == filter_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown ||
                               key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        table_->setFocus(Qt::TabFocusReason);
        if (selection_.current() < 0 && model_->rowCount() > 0) {
            setCurrentRow(0);
        }
        return true;
    }
    if (watched == table_ && tableKey(key)) {
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace cw
