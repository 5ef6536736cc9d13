/*
 * Keeps in memory what the catalogue window should show and store. Text enters controls_ through
 * type, cut and paste. Moving, adding, creating, closing and a successful find pass through
 * writeBack, which stores all changed controls or, at the first refusal, none; remove discards
 * pending input instead. Apart from closing, these actions then call settle, which sets the
 * position and reloads the controls from the rows. Each action returns an Outcome with the message
 * boxes, the beeps and whether anything was stored.
 */
#include "soak_model.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace cw::soak {
namespace {

const QString kMainTitle = QStringLiteral("Cratewise 1.0");

// Looked up by fieldIndex, so the order must stay that of the fields.
constexpr const char* kCaptions[kFieldCount] = {
    "Album ID",   "Artist", "Title",         "Label",          "Media Type",
    "Music Type", "Value",  "Year Recorded", "Date Purchased", "Notes",
};

bool leapYear(int y) {
    // 1900 is not a leap year, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool realDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays.
    if (y < 1 || m < 1 || m > 12 || d < 1) {
        return false;
    }
    return d <= kDays[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

QString isoDate(int y, int m, int d) {
    return QStringLiteral("%1-%2-%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

// A whole number of the 16-bit range: optional sign, ASCII digits only.
std::optional<std::int64_t> wholeNumber(const QString& t) {
    // The zeros are matched greedily but one digit must remain, so "007" captures 7 and "000"
    // captures 0.
    static const QRegularExpression form(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch m = form.match(t);
    // Six digits already exceed the range, so longer runs are refused before conversion and cannot
    // overflow.
    if (!m.hasMatch() || m.captured(2).size() > 6) {
        return std::nullopt;
    }
    std::int64_t n = m.captured(2).toLongLong();
    if (m.captured(1) == QLatin1String("-")) {
        n = -n;
    }
    // Checked after the sign is applied, because the negative side reaches one further: -32768
    // passes, 32768 does not.
    if (n < -32768 || n > 32767) {
        return std::nullopt;
    }
    return n;
}

// The century of a two-digit year: the one that puts the date no more than 80 years before
// today and less than 20 after it.
int centuryYear(int yy, int m, int d) {
    const QDate from = QDate::currentDate().addYears(-80);
    int y = from.year() / 100 * 100 + yy;
    // Dates are compared as numbers of the form yyyymmdd. If the window starts on 1944-06-15, then
    // 6/15/44 gives 19440615 and stays in 1944, while 6/14/44 gives 19440614, lies before the
    // start and becomes 2044.
    if (y * 10000 + m * 100 + d < from.year() * 10000 + from.month() * 100 + from.day()) {
        y += 100;
    }
    return y;
}

// "M/d/yy" or "M/d/yyyy" (a leading zero allowed) or ISO "yyyy-MM-dd"; ISO text of a real date.
std::optional<QString> calendarDate(const QString& t) {
    static const QRegularExpression us(
        QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4}|[0-9]{2})$"));
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    int y = 0, m = 0, d = 0;
    if (const auto a = us.match(t); a.hasMatch()) {
        m = a.captured(1).toInt();
        d = a.captured(2).toInt();
        y = a.captured(3).size() == 2 ? centuryYear(a.captured(3).toInt(), m, d)
                                      : a.captured(3).toInt();
    } else if (const auto b = iso.match(t); b.hasMatch()) {
        y = b.captured(1).toInt();
        m = b.captured(2).toInt();
        d = b.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    // This has to follow the choice of century, since whether 29 February exists depends on the
    // full year.
    if (!realDate(y, m, d)) {
        return std::nullopt;
    }
    return isoDate(y, m, d);
}

} // namespace

// Writes the value as an SQL literal, with quotes doubled: O'Brien becomes 'O''Brien'.
QString Value::quoted() const {
    switch (kind) {
    case Kind::Null:
        return QStringLiteral("NULL");
    case Kind::Integer:
        return QString::number(number);
    case Kind::Text:
        break;
    }
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Counts code points, not UTF-16 units: an emoji is one character here though QString::size() says
// two.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// Cuts between code points, so a surrogate pair is never split. count must not be negative:
// fromUcs4 takes -1 to mean text that ends at a terminator.
QString firstCharacters(const QString& text, qsizetype count) {
    const QList<uint> all = text.toUcs4();
    if (all.size() <= count) {
        return text;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(all.constData()), count);
}

int boxLimit(Field field) {
    switch (field) {
    case Field::Artist:
    case Field::Title:
    case Field::Label:
        return 40;
    case Field::Value:
        return 8;
    case Field::Notes:
        return 255;
    default:
        // The box sets no limit of its own; parseTyped still holds the text against the field's
        // size.
        return -1;
    }
}

QString displayOf(Field field, const Value& value) {
    switch (value.kind) {
    case Value::Kind::Null:
        return QString();
    case Value::Kind::Integer:
        return QString::number(value.number);
    case Value::Kind::Text:
        break;
    }
    // A stored 1996-02-05 is shown as 2/5/1996. Text of another length is shown as it stands.
    if (field == Field::DatePurchased && value.text.size() == 10) {
        const int y = value.text.left(4).toInt();
        const int m = value.text.mid(5, 2).toInt();
        const int d = value.text.mid(8, 2).toInt();
        return QStringLiteral("%1/%2/%3").arg(m).arg(d).arg(y, 4, 10, QLatin1Char('0'));
    }
    return value.text;
}

// Returns either a value or a refusal message. Value{} is an accepted result, the one that clears
// the field; nullopt alone means refused.
Parsed parseTyped(Field field, const QString& text) {
    const QString caption = QString::fromLatin1(kCaptions[fieldIndex(field)]);
    if (field == Field::YearRecorded) {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            return {Value{}, {}};
        }
        if (const auto n = wholeNumber(t)) {
            return {Value::ofInteger(*n), {}};
        }
        return {std::nullopt, caption + " accepts a whole number from -32768 to 32767."};
    }
    if (field == Field::DatePurchased) {
        const QString t = text.trimmed();
        if (t.isEmpty()) {
            return {Value{}, {}};
        }
        if (const auto iso = calendarDate(t)) {
            return {Value::ofText(*iso), {}};
        }
        return {std::nullopt, caption + " accepts a date such as 12/16/1996 or 1996-12-16."};
    }
    // Unlike years and dates, text is not trimmed: a single blank is stored as a blank, and only
    // an empty box clears the field.
    if (text.isEmpty()) {
        return {Value{}, {}};
    }
    const int size = kFields.at(size_t(fieldIndex(field))).size;
    if (characters(text) > size) {
        return {std::nullopt,
                QStringLiteral("%1 accepts up to %2 characters.").arg(caption).arg(size)};
    }
    return {Value::ofText(text), {}};
}

WindowModel::WindowModel(std::vector<Row> rows, std::int64_t nextId)
    : rows_(std::move(rows)), nextId_(nextId) {
    settle(rows_.empty() ? -1 : 0);
}

QString WindowModel::baseText(Field field) const {
    if (!current()) {
        return QString();
    }
    const Row& row = rows_.at(size_t(pos_));
    if (field == Field::AlblumId) {
        return QString::number(row.id);
    }
    const QString text = displayOf(field, row.values.at(size_t(fieldIndex(field))));
    // Long values show their first kShownCharacters and an ellipsis. edited and writeBack compare
    // against this same shortened text.
    return characters(text) > kShownCharacters
               ? firstCharacters(text, kShownCharacters) + QChar(0x2026)
               : text;
}

bool WindowModel::edited() const {
    for (const Field f : kUserFields) {
        if (controls_.at(size_t(fieldIndex(f))) != baseText(f)) {
            return true;
        }
    }
    return false;
}

// pos may also be -1 or count(), outside the rows. It is assigned before the loop because baseText
// reads the row at pos_.
void WindowModel::settle(std::int64_t pos) {
    pos_ = pos;
    newPending_ = false;
    for (const Field f : kAllFields) {
        const auto i = size_t(fieldIndex(f));
        controls_.at(i) = baseText(f);
        cut_.at(i) = current() && characters(displayOf(f, rows_.at(size_t(pos_)).values.at(i))) >
                                      kShownCharacters;
    }
}

QString WindowModel::caption() const {
    return QStringLiteral("Record: %1").arg(current() ? pos_ + 1 : 0);
}

bool WindowModel::writeBack(Outcome& out) {
    if (!newPending_ && !current()) {
        return true;
    }
    std::array<std::optional<Value>, kFieldCount> changes;
    bool any = false;
    for (const Field f : kUserFields) {
        // Skipping untouched controls also protects long values, which would otherwise be
        // overwritten by their shortened form with its ellipsis.
        if (controls_.at(size_t(fieldIndex(f))) == baseText(f)) {
            continue;
        }
        Parsed p = parseTyped(f, controls_.at(size_t(fieldIndex(f))));
        if (!p.value) {
            out.boxes.append({p.refusal, 48, kMainTitle});
            // Nothing has been stored yet: a bad date keeps a changed artist from being written
            // too, and a new record stays pending.
            return false;
        }
        changes.at(size_t(f)) = *p.value;
        any = true;
    }
    if (!any) {
        newPending_ = false; // an untouched new record is dropped
        return true;
    }
    // The row is added only once every control has parsed, so a refused new record uses up no
    // number.
    if (newPending_) {
        rows_.push_back(Row{nextId_++, {}});
        pos_ = count() - 1;
        newPending_ = false;
    }
    for (const Field f : kUserFields) {
        if (changes.at(size_t(f))) {
            rows_.at(size_t(pos_)).values.at(size_t(f)) = *changes.at(size_t(f));
        }
    }
    out.stored = true;
    return true;
}

void WindowModel::refuseMove(Outcome& out, const QString& message) const {
    out.beeps += 1;
    out.boxes.append({message, 48, kMainTitle});
}

Outcome WindowModel::move(Move how) {
    Outcome out;
    bool flag = false;
    QString message;
    switch (how) {
    case Move::First:
        flag = rows_.empty();
        message = QStringLiteral("You are at the first record.");
        break;
    case Move::Last:
        flag = rows_.empty();
        message = QStringLiteral("You are at the last record.");
        break;
    case Move::Next:
        flag = eof();
        message = QStringLiteral("You are at the last record.");
        break;
    case Move::Previous:
        flag = bof();
        message = QStringLiteral("You are at the first record.");
        break;
    }
    // Leaving a new record that holds input stores it, so the flags do not block it; an
    // untouched one would only be dropped, so the move is refused as without it.
    if (flag && !(newPending_ && edited())) {
        refuseMove(out, message);
        return out;
    }
    if (!writeBack(out)) {
        return out;
    }
    // The position is read again here because writeBack may have moved it. With three rows and a
    // filled new record, the record is stored at position 3 and Previous then goes to 2.
    switch (how) {
    case Move::First:
        settle(0);
        break;
    case Move::Last:
        settle(count() - 1);
        break;
    case Move::Next:
        settle(pos_ + 1);
        break;
    case Move::Previous:
        settle(pos_ - 1);
        break;
    }
    return out;
}

Outcome WindowModel::addNew() {
    Outcome out;
    if (!writeBack(out)) {
        return out;
    }
    // Keeps the old position, so that deleting the unsaved record can return to it. settle resets
    // newPending_, so the flag must be set afterwards.
    settle(pos_);
    newPending_ = true;
    controls_.fill(QString());
    cut_.fill(false);
    return out;
}

Outcome WindowModel::create() {
    Outcome out;
    if (!writeBack(out)) {
        return out;
    }
    // The empty row is stored at once, whereas addNew stores nothing until something has been
    // typed.
    rows_.push_back(Row{nextId_++, {}});
    out.stored = true;
    settle(count() - 1);
    return out;
}

bool WindowModel::deleteAsks() const {
    return newPending_ || (!bof() && !eof());
}

Outcome WindowModel::remove(bool answerYes) {
    Outcome out;
    if (!deleteAsks()) {
        return out;
    }
    // The question is recorded before the answer is looked at, since it appears either way.
    out.boxes.append(
        {QStringLiteral("Delete the current record?"), 36, QStringLiteral("Delete Record")});
    if (!answerYes) {
        return out;
    }
    if (newPending_) {
        settle(pos_); // the record that was current shows again
        return out;
    }
    rows_.erase(rows_.begin() + pos_);
    out.stored = true;
    // The following row moves up into pos_ and becomes current. After the last of three rows is
    // deleted, pos_ and count() are both 2 and no row is current.
    settle(std::min(pos_, count()));
    return out;
}

std::optional<std::size_t> WindowModel::findIndex(Field field, const QString& term,
                                                  std::optional<std::size_t> after) const {
    // Measured against the field's size, so a stored value longer than that cannot be found even
    // by its exact text.
    if (characters(term) > kFields.at(size_t(fieldIndex(field))).size) {
        return std::nullopt;
    }
    const QString folded = term.toCaseFolded();
    const std::size_t start = after ? *after + 1 : 0;
    for (std::size_t step = 0; step < rows_.size(); ++step) {
        // With four rows and a start after row 2, the order is 3, 0, 1, 2: the current row comes
        // last, so a sole match is found again. With no rows the loop does not run and the modulo
        // never sees zero.
        const std::size_t i = (start + step) % rows_.size();
        const Value& v = rows_[i].values.at(size_t(fieldIndex(field)));
        // The whole text must match apart from letter case. Nulls and numbers never match, so an
        // empty term finds a stored empty text but not a missing value.
        if (v.kind == Value::Kind::Text && v.text.toCaseFolded() == folded) {
            return i;
        }
    }
    return std::nullopt;
}

Outcome WindowModel::find(Field field, const QString& term) {
    Outcome out;
    // The same field and exactly the same term continue after the current row; any change, even of
    // letter case, starts again from the first.
    const bool again = lastFind_ && lastFind_->field == field && lastFind_->term == term;
    const std::optional<std::size_t> after =
        again && current() ? std::optional<std::size_t>(std::size_t(pos_)) : std::nullopt;
    // The search reads the file as stored; a pending edit is written only on a hit.
    const auto index = findIndex(field, term, after);
    if (!index) {
        out.boxes.append({QStringLiteral("Record not found"), 48, kMainTitle});
        lastFind_ = LastFind{field, term};
        return out;
    }
    // index stays valid across this call, since writeBack changes or appends rows but removes
    // none.
    if (!writeBack(out)) {
        return out; // refused: the next press does this one again
    }
    settle(std::int64_t(*index));
    lastFind_ = LastFind{field, term};
    return out;
}

Outcome WindowModel::closeWindow() {
    Outcome out;
    writeBack(out);
    return out;
}

// The run types by select all, Delete, then the characters; Delete also clears a box that
// shows its value cut.
void WindowModel::type(Field field, const QString& text) {
    if (!editable()) {
        return;
    }
    cut_.at(size_t(fieldIndex(field))) = false;
    const int limit = boxLimit(field);
    controls_.at(size_t(fieldIndex(field))) = limit >= 0 ? firstCharacters(text, limit) : text;
}

// start and length count UTF-16 units, as mid does, while the box limits count characters.
void WindowModel::copy(Field field, qsizetype start, qsizetype length) {
    clipboard_ = controls_.at(size_t(fieldIndex(field))).mid(start, length);
}

void WindowModel::cut(Field field, qsizetype start, qsizetype length) {
    copy(field, start, length);
    // A box that takes no input still has its selection copied; only the removal is skipped.
    if (takesInput(field)) {
        controls_.at(size_t(fieldIndex(field))).remove(start, length);
    }
}

// A paste brings no control characters; a one-line box takes a line break or a tab as a
// blank.
void WindowModel::paste(Field field, qsizetype start, qsizetype length) {
    if (!takesInput(field)) {
        return;
    }
    QString& text = controls_.at(size_t(fieldIndex(field)));
    const int limit = boxLimit(field);
    QString in;
    for (const QChar c : clipboard_) {
        // The second range ends before U+00A0, so no-break spaces pass. A carriage return is
        // dropped: "a", CR, LF, "b" gives "a b" in Title and keeps just the line feed in Notes.
        const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
        if (!control) {
            in += c;
        } else if (c == u'\n' || c == u'\t') {
            in += field == Field::Notes ? c : QChar(u' ');
        }
    }
    if (limit >= 0) {
        // The selection is replaced, so its characters count as free: 38 in an Artist box with 5
        // selected leave room for 40 - 33 = 7. A stored text already beyond the limit would make
        // this negative, hence the floor of 0 below.
        const qsizetype room = limit - (characters(text) - characters(text.mid(start, length)));
        in = firstCharacters(in, std::max<qsizetype>(0, room));
    }
    text = text.left(start) + in + text.mid(start + length);
}

} // namespace cw::soak
