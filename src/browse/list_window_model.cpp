/*
 * Presents a slice of the source model, at most kWindowRows rows starting at offset_, as a table
 * model of its own. Cells and headers are read from the source on demand. Changes in the source
 * are translated into the slice's own row numbers, and windowMoved follows each reset of the
 * slice.
 */
#include "browse/list_window_model.h"

#include "browse/album_list_model.h"

#include <algorithm>

namespace cw {

ListWindowModel::ListWindowModel(AlbumListModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    size_ = windowSize();
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        offset_ = 0;
        size_ = windowSize();
        endResetModel();
        emit windowMoved();
    });
    connect(&source_, &QAbstractItemModel::rowsInserted, this, [this] { sourceRowsChanged(); });
    connect(&source_, &QAbstractItemModel::rowsRemoved, this, [this] { sourceRowsChanged(); });
    connect(&source_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // The changed rows are cut to the window; a change wholly outside it leaves first
                // above last and is not passed on.
                const int first = std::max(from.row(), offset_) - offset_;
                const int last = std::min(to.row(), offset_ + size_ - 1) - offset_;
                if (first <= last) {
                    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
                }
            });
}

int ListWindowModel::windowSize() const {
    return std::clamp(source_.rowCount() - offset_, 0, kWindowRows);
}

void ListWindowModel::sourceRowsChanged() {
    // The window now starts past the end, so it moves back to the last row. For an emptied source
    // setOffset turns the -1 into 0.
    if (offset_ > 0 && offset_ >= source_.rowCount()) {
        setOffset(source_.rowCount() - 1);
        return;
    }
    // size_ is what views were last told, so it changes only between the begin and end calls.
    // Growth and loss are both reported at the window's end, wherever they happened in the source.
    const int size = windowSize();
    if (size > size_) {
        beginInsertRows({}, size_, size - 1);
        size_ = size;
        endInsertRows();
    } else if (size < size_) {
        beginRemoveRows({}, size, size_ - 1);
        size_ = size;
        endRemoveRows();
    }
    // Rows added or removed further up shift what each place shows, so the whole window is
    // reported as changed.
    if (size_ > 0) {
        emit dataChanged(index(0, 0), index(size_ - 1, columnCount() - 1));
    }
}

void ListWindowModel::setOffset(int first) {
    first = std::clamp(first, 0, std::max(0, source_.rowCount() - 1));
    // The same offset still needs a reset when the source's row count has changed the window's
    // size.
    if (first == offset_ && size_ == windowSize()) {
        return;
    }
    beginResetModel();
    offset_ = first;
    size_ = windowSize();
    endResetModel();
    emit windowMoved();
}

int ListWindowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : size_;
}

int ListWindowModel::columnCount(const QModelIndex& parent) const {
    return source_.columnCount(parent);
}

QVariant ListWindowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    return source_.data(source_.index(offset_ + index.row(), index.column()), role);
}

QVariant ListWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return source_.headerData(section, orientation, role);
}

} // namespace cw
