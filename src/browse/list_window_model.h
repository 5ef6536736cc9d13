#pragma once

#include <QAbstractTableModel>

namespace cw {

class AlbumListModel;

// A few hundred rows of the album list at a time, from offset on, as the table sees them. A
// view keeps a record for every row it is given (Qt's header holds one for each section), so
// ten million rows given to it at once cost seconds and hundreds of MB; the window's own scroll
// bar moves this window over the whole list instead.
class ListWindowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kWindowRows = 400;

    explicit ListWindowModel(AlbumListModel& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int offset() const { return offset_; }
    // Moves the window so that it starts at row first of the list (kept within it).
    void setOffset(int first);

signals:
    // The rows shown changed wholesale (a new order, a move of the window): the selection and
    // the current row are to be set again.
    void windowMoved();

private:
    int windowSize() const;
    void sourceRowsChanged();

    AlbumListModel& source_;
    int offset_ = 0;
    int size_ = 0;
};

} // namespace cw
