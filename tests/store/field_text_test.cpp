/*
 * Checks the two conversions between a field's text and its stored value: valueFromText for typed
 * text and displayText for shown text. The first test runs a table of typed texts through a helper
 * that turns a value, a null or a DbError into one comparable string. The second shows a stored
 * value, compares the text, then feeds that same text back to valueFromText, which must return the
 * value it began with.
 */
#include "store/catalogue_schema.h"
#include "store/db_error.h"
#include "store/field_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cw;

namespace {

// What valueFromText makes of a typed text: the stored value as text, "<null>" for no
// value, or "refused".
QString typed(Field field, const QString& text) {
    try {
        const QVariant v = valueFromText(field, text);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    } catch (const DbError& e) {
        // A DbError with another number fails the test here, though the text still comes back as
        // "refused"; other exception types are not caught.
        EXPECT_EQ(e.number(), ErrFieldRefused);
        return QStringLiteral("refused");
    }
}

// Builds the string from a single UTF-16 unit, so half of a surrogate pair can stand without its
// partner.
QString lone(char16_t unit) {
    return QString(QChar(unit));
}

TEST(FieldTextTest, TypedTextBecomesTheValueOrIsRefused) {
    // Four UTF-8 bytes make one character that QString holds as two units. After 19 letters the
    // size() is 21, yet the text is accepted as 20 characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB8");
    struct Case {
        Field field;
        QString text;
        QString value;
    };
    const Case cases[] = {
        {Field::YearRecorded, "1972", "1972"},
        {Field::YearRecorded, " -32768 ", "-32768"},
        {Field::YearRecorded, "32768", "refused"},
        {Field::YearRecorded, "19x6", "refused"},
        {Field::YearRecorded, "  ", "<null>"},
        {Field::DatePurchased, "2/29/2000", "2000-02-29"},
        {Field::DatePurchased, "1996-12-16", "1996-12-16"},
        {Field::DatePurchased, "2/29/2001", "refused"},
        {Field::DatePurchased, "1996-02-30", "refused"},
        {Field::DatePurchased, "", "<null>"},
        {Field::MediaType, QString(20, QLatin1Char('m')), QString(20, QLatin1Char('m'))},
        {Field::MediaType, QString(21, QLatin1Char('m')), "refused"},
        {Field::MediaType, QString(19, QLatin1Char('m')) + emoji,
         QString(19, QLatin1Char('m')) + emoji},
        // An unpaired surrogate is one character when stored, as every other one is.
        {Field::MediaType, QString(20, QLatin1Char('m')) + lone(0xDD41), "refused"},
        {Field::MediaType, lone(0xDD41) + QString(19, QLatin1Char('m')) + lone(0xDD41), "refused"},
        {Field::Value, lone(0xD83C) + QString(8, QLatin1Char('v')), "refused"},
        {Field::Notes, "", "<null>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.field, c.text), c.value)
            << fieldIndex(c.field) << " " << c.text.toStdString();
    }
}

TEST(FieldTextTest, ShownTextTypesBackToTheSameValue) {
    struct Case {
        Field field;
        QVariant value;
        QString shown;
    };
    const Case cases[] = {
        {Field::YearRecorded, QVariant(qint64(-32768)), "-32768"},
        {Field::DatePurchased, QVariant(QStringLiteral("1996-12-16")), "12/16/1996"},
        {Field::DatePurchased, QVariant(QStringLiteral("0999-01-31")), "1/31/0999"},
        {Field::Artist, QVariant(QStringLiteral("  Björk ")), "  Björk "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayText(c.field, c.value), c.shown);
        // Types back the expected text: "1/31/0999" must give "0999-01-31" again, with the zeros
        // restored.
        EXPECT_EQ(valueFromText(c.field, c.shown), c.value) << c.shown.toStdString();
    }
    // A value of another kind, written by another tool, is shown as it is.
    EXPECT_EQ(displayText(Field::DatePurchased, QVariant(QStringLiteral("last week"))),
              "last week");
    EXPECT_EQ(displayText(Field::YearRecorded, QVariant(QByteArray("19\xC3\xA9"))), "19é");
}

} // namespace
