#pragma once

#include "store/catalogue_schema.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace cw::soak {

// A stored value as the catalogue holds it: no value, text, or a whole number.
struct Value {
    enum class Kind { Null, Text, Integer };
    Kind kind = Kind::Null;
    QString text;
    std::int64_t number = 0;

    static Value ofText(const QString& t) { return {Kind::Text, t, 0}; }
    static Value ofInteger(std::int64_t n) { return {Kind::Integer, QString(), n}; }
    // As SQLite's quote() writes it, so the file's rows compare as text.
    QString quoted() const;
    bool operator==(const Value&) const = default;
};

struct Row {
    std::int64_t id = 0;
    std::array<Value, kFieldCount> values{}; // values[Field::AlblumId] is unused; id holds it
};

struct Box {
    QString prompt;
    int style = 0;
    QString title;
    bool operator==(const Box&) const = default;
};

// What the window must say during one command: the boxes in order and the beeps.
struct Outcome {
    QList<Box> boxes;
    int beeps = 0;
    bool stored = false; // the file changed
};

enum class Move { First, Last, Next, Previous };

// The field texts as a user of this locale types and reads them, worked out on their own
// terms (not through the product's parsing), so the two can disagree.
QString displayOf(Field field, const Value& value);
// The value a typed text stores, or the refusal's message.
struct Parsed {
    std::optional<Value> value;
    QString refusal;
};
Parsed parseTyped(Field field, const QString& text);
// A box shows at most this many characters of a value, then a mark, and takes no input
// until the user clears it.
inline constexpr int kShownCharacters = 4096;
// The input limit of the field's box in characters; -1 for none.
int boxLimit(Field field);
qsizetype characters(const QString& text);
QString firstCharacters(const QString& text, qsizetype count);

// A simple model of the main window over the table: the rows in stored order, the position
// (-1 before the first .. n after the last), a pending new record, and what each control
// holds. Each command says what the window must show and say afterwards.
class WindowModel {
public:
    WindowModel(std::vector<Row> rows, std::int64_t nextId);

    Outcome move(Move how);
    Outcome addNew();
    Outcome create();
    // Whether Delete asks its question at all.
    bool deleteAsks() const;
    Outcome remove(bool answerYes);
    // One press of the Find dialog's Find: the first match, or the next one after the current
    // record when the press before had the same term and field, round to the first.
    Outcome find(Field field, const QString& term);
    // The Find dialog is closed: its next press is a first one.
    void closeFind() { lastFind_.reset(); }
    // The close box: a pending edit is stored, or its refusal shown and the window stays.
    Outcome closeWindow();
    // Before a search the window writes nothing; the hit decides what becomes current. The
    // search begins after the row at index after, when given, and goes round.
    std::optional<std::size_t> findIndex(Field field, const QString& term,
                                         std::optional<std::size_t> after = {}) const;

    // The controls can take input: a stored record is current or a new one is pending.
    bool editable() const { return newPending_ || current(); }
    // This control can: the record is editable and the control does not show a value cut.
    bool takesInput(Field field) const { return editable() && !cut_.at(size_t(fieldIndex(field))); }
    bool shownCut(Field field) const { return cut_.at(size_t(fieldIndex(field))); }
    // Replaces a control's text by typing; a read-only control keeps its text.
    void type(Field field, const QString& text);
    void copy(Field field, qsizetype start, qsizetype length);
    void cut(Field field, qsizetype start, qsizetype length);
    void paste(Field field, qsizetype start, qsizetype length);

    QString caption() const;
    const QString& shown(Field field) const { return controls_.at(size_t(fieldIndex(field))); }
    const std::vector<Row>& rows() const { return rows_; }
    const QString& clipboard() const { return clipboard_; }
    bool newPending() const { return newPending_; }
    bool current() const { return !newPending_ && pos_ >= 0 && pos_ < count(); }
    std::int64_t count() const { return std::int64_t(rows_.size()); }
    std::int64_t position() const { return pos_; }
    // A control differs from what the window last showed.
    bool edited() const;

private:
    bool bof() const { return rows_.empty() || pos_ < 0; }
    bool eof() const { return rows_.empty() || pos_ >= count(); }
    // Stores a pending edit or new record; false (with the message in out) when a value is
    // refused, and then nothing changes.
    bool writeBack(Outcome& out);
    void settle(std::int64_t pos);
    void refuseMove(Outcome& out, const QString& message) const;
    QString baseText(Field field) const;

    std::vector<Row> rows_;
    std::int64_t nextId_;
    std::int64_t pos_ = -1;
    bool newPending_ = false;
    std::array<QString, kFieldCount> controls_{};
    std::array<bool, kFieldCount> cut_{}; // the control shows its value cut
    QString clipboard_;
    struct LastFind {
        Field field;
        QString term;
    };
    std::optional<LastFind> lastFind_;
};

} // namespace cw::soak
