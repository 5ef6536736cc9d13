/*
 * Makes the random input of a soak run: typed text, Find terms and the starting rows, drawn from
 * the fixed lists below or built character by character. Everything comes from the one Rng passed
 * in, and each draw moves its state on, so the number and order of draws belong to the replay: a
 * new list entry or one more roll changes what a given seed produces from there on. seedRows sends
 * its texts through the model's own parseTyped, then plants a few values that typing could not
 * give.
 */
#include "soak_inputs.h"

#include <QStringList>

namespace cw::soak {
namespace {

// The spellings of Björk differ in letter case, which a search ignores, while Bjork lacks the
// accent and must not match them. The lone *, ? and _ must be found as plain characters, not as
// wildcards.
const QStringList kNames{
    QStringLiteral("Nick Drake"),
    QStringLiteral("Björk"),
    QStringLiteral("BJÖRK"),
    QStringLiteral("björk"),
    QStringLiteral("Bjork"),
    QStringLiteral("Guns N' Roses"),
    QStringLiteral("Sigur Rós 🎸"),
    QStringLiteral("坂本龍一"),
    QStringLiteral("فيروز"),
    QStringLiteral("O'Brien \"Live\""),
    QStringLiteral("x'); DROP TABLE Alblums;--"),
    QStringLiteral("100% Pure"),
    QStringLiteral("*"),
    QStringLiteral("?"),
    QStringLiteral("_"),
    QStringLiteral("Motörhead"),
    QStringLiteral("Miles Davis"),
    QStringLiteral("  padded  "),
    QStringLiteral("Pink Moon"),
    QStringLiteral("Ágætis byrjun"),
    QStringLiteral("戦場のメリークリスマス"),
    QStringLiteral("Island"),
    QStringLiteral("One Little Indian"),
    QStringLiteral("Пластинка"),
    QStringLiteral("😀 smile"),
};

const QStringList kMedia{
    QStringLiteral("Cassette"),    QStringLiteral("Compact Disc"),
    QStringLiteral("DAT"),         QStringLiteral("MiniDisc"),
    QStringLiteral("Eight Track"), QStringLiteral("Reel-To-Reel"),
    QStringLiteral("Vinyl"),       QStringLiteral("Other"),
    QStringLiteral("Jazz"),        QStringLiteral("Soft Rock"),
    QStringLiteral("Laserdisc"),   QStringLiteral("Пластинка"),
    QStringLiteral("שירה עברית"),  QStringLiteral("Rythym and Blues"),
};

// The last entry has nine characters, one more than the Value box takes, so typing it leaves
// 12345678.
const QStringList kValues{
    QStringLiteral("$12"),  QStringLiteral("€30"),       QStringLiteral("12.50"),
    QStringLiteral("n/a"),  QStringLiteral("🎸🎸"),        QStringLiteral("£7"),
    QStringLiteral("'%'*"), QStringLiteral("123456789"),
};

// Both ends of the accepted range stand beside their refused neighbours, such as -32768 and
// -32769. "007" is read as 7 and " 1999 " is trimmed, while "1e3", "12.5" and "1 972" are refused
// as no plain run of digits.
const QStringList kYears{
    QStringLiteral("1972"),        QStringLiteral("1959"),   QStringLiteral("-32768"),
    QStringLiteral("32767"),       QStringLiteral("0"),      QStringLiteral("+5"),
    QStringLiteral("007"),         QStringLiteral(" 1999 "), QStringLiteral("19x6"),
    QStringLiteral("40000"),       QStringLiteral("-32769"), QStringLiteral("abc"),
    QStringLiteral("1e3"),         QStringLiteral("12.5"),   QStringLiteral("1 972"),
    QStringLiteral("99999999999"),
};

// parseTyped refuses each of these: some name a day that does not exist, others have the wrong
// form, such as 1996-1-1 without its zeros or a year of three digits. 2/29/01 fails in either
// century, since neither 1901 nor 2001 is a leap year.
const QStringList kBadDates{
    QStringLiteral("yesterday"),   QStringLiteral("2/30/1996"), QStringLiteral("13/1/2000"),
    QStringLiteral("1996-02-30"),  QStringLiteral("1996-1-1"),  QStringLiteral("2000/01/01"),
    QStringLiteral("1/1/196"),     QStringLiteral("2/29/2001"), QStringLiteral("0/10/2000"),
    QStringLiteral("12/16/1996x"), QStringLiteral("2/29/01"),
};

// Characters typed into free text: ASCII with quotes and wildcards, letters with accents,
// other scripts and characters outside the basic plane.
const QStringList kAlphabet = [] {
    QStringList out;
    const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789 '\"%*?_-/.,;()");
    for (QChar c : ascii) {
        out << QString(c);
    }
    // The entries are strings, not QChars, because an emoji takes two UTF-16 units and has to be
    // drawn whole.
    out << QStringLiteral("ö") << QStringLiteral("é") << QStringLiteral("Å") << QStringLiteral("ñ")
        << QStringLiteral("坂") << QStringLiteral("ф") << QStringLiteral("ש") << QStringLiteral("🎸")
        << QStringLiteral("😀") << QStringLiteral("\u00A0");
    return out;
}();

// Notes as other tools leave them: line breaks, no-break spaces, Unicode line separators and
// tabs, which the window must neither rewrite nor lose. (Carriage returns are left out: the
// Notes box shows a CR LF as one character, which the run's selections, counted on the
// stored text, would not match.)
const QStringList kStoredNotes{
    QStringLiteral("first line\nsecond line"),     QStringLiteral("no\u00A0break\u00A0spaces"),
    QStringLiteral("line\u2028separated"),         QStringLiteral("tab\tthere"),
    QStringLiteral("\nblank lines either side\n"), QStringLiteral("all \u00A0\u2028\t\n at once"),
};

// length counts characters: ten guitars make a QString of size 20.
QString randomText(Rng& rng, int length) {
    QString s;
    for (int i = 0; i < length; ++i) {
        s += rng.pick(kAlphabet);
    }
    return s;
}

QString dateText(Rng& rng) {
    if (rng.percent(20)) {
        return rng.pick(kBadDates);
    }
    const int y = rng.percent(5) ? rng.pick(std::array{1000, 1600, 1900, 2000, 9999})
                                 : rng.between(1950, 2030);
    const int m = rng.percent(5) ? rng.pick(std::array{0, 13}) : rng.between(1, 12);
    // Days 1 to 28 exist in every month, so the usual draw gives a real date; the rare one gives 0
    // or 29 to 32, which may or may not exist.
    const int d = rng.percent(10) ? rng.pick(std::array{0, 29, 30, 31, 32}) : rng.between(1, 28);
    QString t;
    if (rng.percent(50)) {
        const bool pad = rng.percent(20);
        // The status bar's own form has a two-digit year.
        const QString year = rng.percent(30)
                                 ? QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0'))
                                 : QString::number(y);
        // A width of 0 leaves month 7 as "7" and a width of 2 makes it "07". With a two-digit year
        // the century is lost, so 1600 is typed as "00" and the reader chooses the century again.
        t = QStringLiteral("%1/%2/%3")
                .arg(m, pad ? 2 : 0, 10, QLatin1Char('0'))
                .arg(d, pad ? 2 : 0, 10, QLatin1Char('0'))
                .arg(year);
    } else {
        t = QStringLiteral("%1-%2-%3")
                .arg(y, 4, 10, QLatin1Char('0'))
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(d, 2, 10, QLatin1Char('0'));
    }
    if (rng.percent(5)) {
        t = QLatin1Char(' ') + t + QLatin1Char(' ');
    }
    return t;
}

QString yearText(Rng& rng) {
    return rng.percent(50) ? rng.pick(kYears) : QString::number(rng.between(1900, 2030));
}

} // namespace

// The state grows by an odd constant and wraps at 64 bits, so it passes through every value before
// repeating and a seed of 0 works as well as another.
std::uint64_t Rng::next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

QString typedText(Field field, Rng& rng) {
    if (rng.percent(10)) {
        return QString();
    }
    switch (field) {
    case Field::YearRecorded:
        return yearText(rng);
    case Field::DatePurchased:
        return dateText(rng);
    case Field::MediaType:
    case Field::MusicType:
        // The combo boxes set no limit: beyond 20 characters the write-back refuses.
        return rng.percent(70) ? rng.pick(kMedia) : randomText(rng, rng.between(1, 26));
    case Field::Value:
        return rng.percent(60) ? rng.pick(kValues) : randomText(rng, rng.between(1, 10));
    case Field::Notes:
        // The lengths lie on both sides of the Notes box's limit of 255 characters. The ranges for
        // Value and for the default fields straddle their limits of 8 and 40 in the same way.
        if (rng.percent(3)) {
            return randomText(rng, rng.between(240, 262));
        }
        return rng.percent(30) ? rng.pick(kNames) : randomText(rng, rng.between(1, 30));
    default:
        return rng.percent(60) ? rng.pick(kNames) : randomText(rng, rng.between(1, 46));
    }
}

QString findTerm(const WindowModel& model, Field field, Rng& rng) {
    // One roll is held against rising bounds. Below 50 a stored text is used; where there are no
    // rows, or the value drawn is null or a number, control falls through to the names.
    const int roll = rng.below(100);
    // count() is tested first because below(0) would divide by zero.
    if (roll < 50 && model.count() > 0) {
        const Row& row = model.rows()[size_t(rng.below(int(model.count())))];
        const Value& v = row.values.at(size_t(fieldIndex(field)));
        if (v.kind == Value::Kind::Text) {
            switch (rng.below(6)) {
            case 0:
                return v.text.toUpper();
            case 1:
                return v.text.toLower();
            case 2:
                return v.text.left(v.text.size() / 2); // a part does not match
            case 3:
                return v.text + QLatin1Char(' ');
            default:
                return v.text;
            }
        }
    }
    if (roll < 75) {
        return rng.pick(kNames);
    }
    if (roll < 85) {
        return QString();
    }
    if (roll < 92) {
        return randomText(rng, rng.between(41, 60));
    }
    return randomText(rng, rng.between(1, 6));
}

std::vector<Row> seedRows(Rng& rng, int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row row;
        row.id = i + 1;
        for (const Field f : kUserFields) {
            if (rng.percent(15)) {
                continue; // no value
            }
            const QString typed = rng.percent(3) ? QString() : typedText(f, rng);
            // An empty text is stored directly here, since parseTyped would turn it into null.
            // Year and date skip this branch and do become null, as an empty text is no value for
            // them.
            if (typed.isEmpty() && f != Field::YearRecorded && f != Field::DatePurchased) {
                row.values.at(size_t(f)) = Value::ofText(QString()); // an empty text, not null
                continue;
            }
            const int limit = boxLimit(f);
            // The text is cut to the box's limit as typing would cut it. What is still refused,
            // such as a bad date, leaves the field null.
            const Parsed p = parseTyped(f, limit >= 0 ? firstCharacters(typed, limit) : typed);
            if (p.value) {
                row.values.at(size_t(f)) = *p.value;
            }
        }
        if (rng.percent(25)) {
            row.values.at(size_t(Field::Notes)) = Value::ofText(rng.pick(kStoredNotes));
        }
        if (rng.percent(5)) {
            row.values.at(size_t(Field::Title)) =
                Value::ofText(QStringLiteral("Title\u00A0with\u00A0nbsp"));
        }
        rows.push_back(row);
    }
    // Values longer than any box shows, which only another tool can store: Notes of 1 MB, and
    // an artist of 5000 characters.
    if (!rows.empty()) {
        QString notes;
        notes.reserve(1 << 20);
        // Each line carries the offset it starts at, 0, then 23, and so on. The loop runs past the
        // target and left() cuts the text back to exactly 1,048,576 characters.
        while (notes.size() < (1 << 20)) {
            notes += QStringLiteral("a long line of notes %1\n").arg(notes.size());
        }
        rows.at(size_t(rng.below(int(rows.size())))).values.at(size_t(Field::Notes)) =
            Value::ofText(notes.left(1 << 20));
        // The rows for the two large values are drawn separately and may turn out to be the same
        // one.
        rows.at(size_t(rng.below(int(rows.size())))).values.at(size_t(Field::Artist)) =
            Value::ofText(QString(5000, QLatin1Char('z')));
    }
    return rows;
}

} // namespace cw::soak
