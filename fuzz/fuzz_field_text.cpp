// libFuzzer target for the fields' text: what a user types becomes a value (valueFromText),
// and a stored value becomes the text a control shows (displayText).
//
// Input: byte 0 picks the field, byte 1 the locale and how the rest is read (UTF-8, or raw
// UTF-16 so lone surrogates come through), the rest is the text. Checked:
//   - no crash, no undefined behaviour, no exception but the field's own refusal;
//   - a year that is accepted is a whole number in -32768..32767 and shows as what it is;
//   - a date that is accepted is ISO text the catalogue takes, and its shown text parses
//     back to the same date;
//   - a text field keeps exactly what was typed and never takes more characters than its
//     size; the empty text clears every field;
//   - every date from 0001 to 9999 and every 16-bit year, as stored, shows as text that types
//     back to the same value;
//   - displayText of any value, of any kind another tool may have stored, does not crash.

#include "store/catalogue_schema.h"
#include "store/db_error.h"
#include "store/field_text.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Locales whose short date formats differ in order, separators, digits and script.
struct Place {
    QLocale::Language language;
    QLocale::Territory territory;
};
const Place kLocales[] = {
    {QLocale::English, QLocale::UnitedStates}, {QLocale::English, QLocale::UnitedKingdom},
    {QLocale::German, QLocale::Germany},       {QLocale::Japanese, QLocale::Japan},
    {QLocale::Korean, QLocale::SouthKorea},    {QLocale::Swedish, QLocale::Sweden},
    {QLocale::Arabic, QLocale::Egypt},         {QLocale::Persian, QLocale::Iran},
    {QLocale::Hindi, QLocale::India},          {QLocale::Dutch, QLocale::Netherlands},
};
constexpr int kLocaleCount = int(sizeof(kLocales) / sizeof(kLocales[0]));

[[noreturn]] void fail(const char* what, cw::Field field, const QString& text,
                       const QString& detail) {
    std::fprintf(stderr,
                 "field_text invariant broken: %s\n  field %d, locale %s\n  text \"%s\"\n"
                 "  %s\n",
                 what, cw::fieldIndex(field), qPrintable(QLocale().name()),
                 text.toUtf8().constData(), detail.toUtf8().constData());
    std::abort();
}

qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// valueFromText, with a refusal as an empty optional; anything else thrown is a fault.
std::optional<QVariant> parse(cw::Field field, const QString& text) {
    try {
        return cw::valueFromText(field, text);
    } catch (const cw::DbError& e) {
        if (e.number() != cw::ErrFieldRefused || e.description().isEmpty()) {
            fail("refusal is not the field's own", field, text, e.description());
        }
        return std::nullopt;
    }
}

void checkTyped(cw::Field field, const QString& text) {
    const std::optional<QVariant> value = parse(field, text);
    const cw::FieldDef& def = cw::kFields.at(size_t(cw::fieldIndex(field)));
    if (!value) {
        if (def.type == cw::FieldType::Text && characters(text) <= def.size) {
            fail("text that fits was refused", field, text, QString());
        }
        return;
    }
    if (value->isNull()) {
        const bool blank =
            def.type == cw::FieldType::Text ? text.isEmpty() : text.trimmed().isEmpty();
        if (!blank) {
            fail("typed text stored as no value", field, text, QString());
        }
        return;
    }
    const QString shown = cw::displayText(field, *value);
    switch (def.type) {
    case cw::FieldType::Integer16: {
        bool ok = false;
        const qlonglong n = value->toLongLong(&ok);
        if (value->typeId() != QMetaType::LongLong || !ok || n < -32768 || n > 32767) {
            fail("year outside a 16-bit whole number", field, text, value->toString());
        }
        if (shown != QString::number(n)) {
            fail("year shows as something else", field, text, shown);
        }
        break;
    }
    case cw::FieldType::Date: {
        const QString iso = value->toString();
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (value->typeId() != QMetaType::QString || iso.size() != 10 || !date.isValid() ||
            date.toString(Qt::ISODate) != iso) {
            fail("date is not ISO text the catalogue takes", field, text, iso);
        }
        const std::optional<QVariant> again = parse(field, shown);
        if (!again || *again != *value) {
            fail("date does not round-trip through its shown text", field, text,
                 iso + QStringLiteral(" shows as \"") + shown + QStringLiteral("\" -> ") +
                     (again ? again->toString() : QStringLiteral("refused")));
        }
        break;
    }
    case cw::FieldType::Text:
        if (value->typeId() != QMetaType::QString || value->toString() != text) {
            fail("text field changed what was typed", field, text, value->toString());
        }
        if (characters(text) > def.size) {
            fail("text field took more characters than its size", field, text,
                 QString::number(characters(text)));
        }
        if (shown != text) {
            fail("text field shows something else", field, text, shown);
        }
        break;
    case cw::FieldType::Integer32:
        break;
    }
}

// Values of every kind SQLite can hand back, built from the same bytes.
void checkShown(cw::Field field, const QByteArray& bytes, const QString& text) {
    qint64 n = 0;
    double d = 0;
    std::memcpy(&n, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), sizeof n)));
    std::memcpy(&d, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), sizeof d)));
    const QVariant values[] = {QVariant(), QVariant(text), QVariant(n), QVariant(d),
                               QVariant(bytes)};
    for (const QVariant& v : values) {
        (void)cw::displayText(field, v);
    }
}

// Every date the catalogue can hold and every year, picked by the bytes, shows as text that
// types back to the same value: a user who retypes what they see stores what was there.
void checkStoredRoundTrip(const QByteArray& bytes) {
    std::uint32_t pick = 0;
    std::memcpy(&pick, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), sizeof pick)));
    const qint64 first = QDate(1, 1, 1).toJulianDay();
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    const QString iso =
        QDate::fromJulianDay(first + qint64(pick) % (last - first + 1)).toString(Qt::ISODate);
    const QString shownDate = cw::displayText(cw::Field::DatePurchased, QVariant(iso));
    const std::optional<QVariant> date = parse(cw::Field::DatePurchased, shownDate);
    if (!date || date->toString() != iso) {
        fail("stored date does not type back from its shown text", cw::Field::DatePurchased,
             shownDate, iso + QStringLiteral(" -> ") + (date ? date->toString() : "refused"));
    }
    const qint64 year = qint64(std::int16_t(pick & 0xffff));
    const QString shownYear = cw::displayText(cw::Field::YearRecorded, QVariant(year));
    const std::optional<QVariant> typedYear = parse(cw::Field::YearRecorded, shownYear);
    if (!typedYear || typedYear->toLongLong() != year) {
        fail("stored year does not type back from its shown text", cw::Field::YearRecorded,
             shownYear, QString::number(year));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const cw::Field field = cw::Field(1 + data[0] % (cw::kFieldCount - 1));
    const int localeIndex = (data[1] >> 1) % kLocaleCount;
    const bool utf16 = data[1] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    QString text;
    if (utf16) {
        text.resize(bytes.size() / 2);
        std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(QChar));
    } else {
        text = QString::fromUtf8(bytes);
    }

    const Place& place = kLocales[localeIndex];
    QLocale::setDefault(QLocale(place.language, place.territory));
    checkTyped(field, text);
    checkShown(field, bytes, text);
    checkStoredRoundTrip(bytes);
    return 0;
}
