#pragma once

#include "store/record_set.h"

#include <QFrame>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace cw {

class CatalogueLock;
class Database;

// The record-binding control Data1: a strip at the foot of the window that shows its caption,
// owns the window's one record set over the catalogue, keeps the bound controls on the current
// record and writes the user's edits back when the record is left. It raises three
// notifications, handled by the window: Error, Reposition and Validate; and it asks the
// window what to do with an edit whose record another program has deleted.
//
// A field is written back only when the user changed it: the binding remembers the value it
// showed and the exact text it put into the control, and compares the control's text with
// that text, so paging, Find and Exit never rewrite a stored value, whatever its characters,
// length or type.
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

    // What becomes of an edit whose record another program has deleted.
    enum class GoneChoice {
        StoreAsNew, // store the record as shown as a new record, then go on
        Discard,    // drop the edit and go on
        Keep,       // stay, with the edit on screen
    };
    using GoneQuestion = std::function<GoneChoice()>;

    // What became of a move to a key.
    enum class KeyMove {
        Moved,
        NoSuchRecord,
        EditKept, // the user kept an edit that cannot be stored on screen: nothing moved
    };

    // Values longer than this many characters are shown cut, with a mark (see bind).
    static constexpr int kShownCharacters = 4096;

    explicit RecordBinding(QWidget* parent = nullptr);
    ~RecordBinding() override;

    // Stored settings.
    QString DatabaseName;
    bool ReadOnly = false;

    QString Caption() const;
    void setCaption(const QString& caption);

    // Binds a text box, a combo box's edit field or a several-line box to a field. A value
    // longer than kShownCharacters is shown as its start and "…", and the box is read-only:
    // the value is kept as it is until the user clears the box with Delete or Backspace (or
    // picks a combo box's entry).
    void bind(QWidget* control, Field field);

    // Asked, on the GUI thread, when a write-back finds its record deleted by another program.
    // Without a question the edit is kept on screen.
    void setGoneQuestion(GoneQuestion question) { goneQuestion_ = std::move(question); }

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
    // The connection the binding holds the catalogue on, for work that must read and write
    // the very file the window shows (an import, an export); throws DbError when none is open.
    // Used by one thread at a time.
    Database& connection();
    // Closes the catalogue (the record set first); empty when the file holds every change on
    // its own, else the notice that says where they are.
    QString closeCatalogue();

    // The moves and record operations, each with the write-back of a pending edit first.
    // A refused write-back throws DbError; then nothing moves and the controls keep the
    // user's input. So does an edit of a deleted record that the user keeps on screen.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void AddNew();
    // Deletes the current record (a pending new record, or the edit of a record deleted
    // meanwhile, is discarded instead).
    void Delete();
    // Adds a record and stores it at once; it becomes current.
    void createRecord();
    // Makes the record with this key current, the pending edit written back first.
    [[nodiscard]] KeyMove moveToKey(std::int64_t key);
    // Writes a pending edit back; the binding's closing step. False when the user chose to
    // keep an edit that cannot be stored on screen: the caller then stops and says nothing
    // more, since whatever it was to do next would not see, or would overwrite, that edit.
    [[nodiscard]] bool close();
    // Reads the keyset again, so albums another connection stored (an import) are in the
    // record set; the current record stays current (the first one when there was none).
    // Call with no edit pending: a pending edit is dropped.
    void requery();

    // A control differs from what the binding showed: leaving the record would store it.
    bool hasInput() const;
    // Leaving would store a record or ask what to do with one, whatever the record set's
    // flags say: a new record with input, or the edit of a record another program deleted.
    bool hasUnstoredRecord() const;
    // The control shows its value cut (see bind).
    bool isShownCut(Field field) const;

signals:
    void Error(int number, const QString& description);
    void Reposition();
    void Validate(int action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeLabels();
    struct Bound {
        QWidget* control = nullptr;
        QVariant stored; // the value shown, as the record set gave it
        QString shown;   // the text put into the control, as the control gives it back
        bool cut = false;
        QString toolTip;     // the control's own, back when a cut value goes
        QString description; // its accessible description, likewise
    };

    // False when the user kept the edit on screen and nothing moved.
    template <class Move> bool move(int action, Move&& how);
    void raiseValidate(int action);
    // False when an edit stays on screen at the user's choice; throws when one is refused.
    bool writeBack();
    // The user's changes, as values to store; throws when one is refused.
    std::array<std::optional<QVariant>, kFieldCount> changes() const;
    bool settleGoneEdit();
    void storeAsNew();
    void show();
    void showValue(Bound& b, Field field, const QVariant& value);
    void clearCut(Bound& b);
    void setControlsEditable(bool editable);
    QString controlText(const QWidget* control) const;
    void setControlText(QWidget* control, const QString& text);
    void raiseError(int number, const QString& description);
    // Throws ErrReadOnly naming the catalogue when it is open for reading only.
    void refuseIfReadOnly(const QString& what) const;

    QLabel* captionLabel_ = nullptr;
    QLabel* readOnlyNotice_ = nullptr;
    std::array<Bound, kFieldCount> bound_{}; // by field index
    std::unique_ptr<CatalogueLock> lock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<RecordSet> rs_;
    bool readOnlyCatalogue_ = false;
    bool editable_ = false;
    // The record being edited was deleted by another program and the user kept the edit.
    bool goneEdit_ = false;
    GoneQuestion goneQuestion_;
};

} // namespace cw
