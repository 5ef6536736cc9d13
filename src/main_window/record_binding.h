#pragma once

#include "store/record_set.h"

#include <QFrame>
#include <QString>
#include <array>
#include <memory>

class QLabel;

namespace cw {

class CatalogueLock;
class Database;

// The record-binding control Data1: a strip at the foot of the window that shows its caption,
// owns the window's one record set over the catalogue, keeps the bound controls on the current
// record and writes the user's edits back when the record is left. It raises three
// notifications, handled by the window: Error, Reposition and Validate.
class RecordBinding : public QFrame {
    Q_OBJECT
public:
    // Actions passed with Validate.
    enum Action : int {
        ActionMoveFirst = 1,
        ActionMovePrevious = 2,
        ActionMoveNext = 3,
        ActionMoveLast = 4,
        ActionAddNew = 5,
        ActionUpdate = 6,
        ActionDelete = 7,
        ActionFind = 8,
        ActionBookmark = 9,
        ActionClose = 10,
    };

    explicit RecordBinding(QWidget* parent = nullptr);
    ~RecordBinding() override;

    // Stored settings.
    QString DatabaseName;
    QString RecordSource = QStringLiteral("Alblums");
    QString Connect;
    bool Exclusive = true;
    bool ReadOnly = false;

    QString Caption() const;
    void setCaption(const QString& caption);

    // Binds a text box, a combo box's edit field or a several-line box to a field.
    void bind(QWidget* control, Field field);

    // Opens DatabaseName and shows the first record; a failure is raised as Error and leaves
    // the binding without a record set.
    void open();
    bool isOpen() const { return rs_ != nullptr; }
    // The catalogue is open for reading only (a read-only file or folder); the strip then
    // says so and every field is read-only.
    bool isReadOnlyCatalogue() const { return readOnlyCatalogue_; }
    QString readOnlyNotice() const;

    // The record set; throws DbError when the catalogue is not open.
    RecordSet& Recordset();

    // The moves and record operations, each with the write-back of a pending edit first.
    // A refused write-back throws DbError; then nothing moves and the controls keep the
    // user's input.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void AddNew();
    // Deletes the current record (a pending new record is discarded instead).
    void Delete();
    // Adds a record and stores it at once; it becomes current.
    void createRecord();
    // Makes the record with this key current; false when there is none.
    bool moveToKey(std::int64_t key);
    // Writes a pending edit back; the binding's closing step.
    void close();
    // Reads the keyset again, so albums another connection stored (an import) are in the
    // record set; the current record stays current (the first one when there was none).
    // Call with no edit pending: a pending edit is dropped.
    void requery();

    // A control differs from what the binding showed, or a new record is pending.
    bool hasPendingEdit() const;
    // A control differs from what the binding showed: leaving the record would store it.
    bool hasInput() const;

signals:
    void Error(int number, const QString& description, int* response);
    void Reposition();
    void Validate(int action, int* save);

private:
    struct Bound {
        QWidget* control = nullptr;
        QString shown; // the text the binding put there
    };

    template <class Move> void move(int action, Move&& how);
    void raiseValidate(int action);
    void writeBack();
    void show();
    void setControlsEditable(bool editable);
    QString controlText(const QWidget* control) const;
    void setControlText(QWidget* control, const QString& text);
    void raiseError(int number, const QString& description);
    // Throws ErrReadOnly naming the catalogue when it is open for reading only.
    void refuseIfReadOnly(const QString& what) const;

    QLabel* captionLabel_ = nullptr;
    QLabel* readOnlyNotice_ = nullptr;
    std::array<Bound, kFieldCount> bound_{};
    std::unique_ptr<CatalogueLock> lock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<RecordSet> rs_;
    bool readOnlyCatalogue_ = false;
};

} // namespace cw
