/*
 * Turns columns of a record-collection export into field values by trimming, cutting and table
 * lookup. Except for the media type, results are views into the input or into the caller's out
 * buffer, so that memory must outlive them and stay unchanged while they are used. Years and dates
 * of an unexpected shape go back as given. The functions share no state beyond constants.
 */
#include "online_collection.h"

#include <QRegularExpression>
#include <QStringList>

namespace cw {
namespace {

struct FormatName {
    const char* format; // as the database writes it, compared without case
    const char* mediaType;
};
constexpr FormatName kFormats[] = {
    {"Vinyl", "Vinyl"},
    {"LP", "Vinyl"},
    {"12\"", "Vinyl"},
    {"10\"", "Vinyl"},
    {"7\"", "Vinyl"},
    {"CD", "Compact Disc"},
    {"CDr", "Compact Disc"},
    {"SACD", "Compact Disc"},
    {"Cass", "Cassette"},
    {"Cassette", "Cassette"},
    {"MiniDisc", "MiniDisc"},
    {"DAT", "DAT"},
    {"8-Track Cartridge", "Eight Track"},
    {"Reel-To-Reel", "Reel-To-Reel"},
};

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of " (12)" starting at i (a space), when one is there and ends the name: at the
// end of the text, or before a space or a comma. Otherwise i.
qsizetype numberSuffixEnd(QByteArrayView t, qsizetype i) {
    // The shortest match is four bytes, so i + 3 must be a valid index, which also covers the
    // reads before it.
    if (i + 3 >= t.size() || t[i] != ' ' || t[i + 1] != '(' || !isDigit(t[i + 2])) {
        return i;
    }
    qsizetype j = i + 2;
    while (j < t.size() && isDigit(t[j])) {
        ++j;
    }
    if (j == t.size() || t[j] != ')') {
        return i;
    }
    ++j;
    // In "Laufey (2)" i is 6 and j ends at 10, the size, so 10 is returned; "A (2)x" gives back i.
    return j == t.size() || t[j] == ' ' || t[j] == ',' ? j : i;
}

// text without every " (n)" that ends a name; text itself when it has none.
QByteArrayView withoutNumbers(QByteArrayView text, QByteArray& out) {
    if (!text.contains('(')) {
        return text;
    }
    out.clear();
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = numberSuffixEnd(text, i);
        if (end != i) {
            out.append(text.sliced(from, i - from));
            from = end;
            // The loop's ++i then lands on end, so a second suffix directly after this one is
            // found as well.
            i = end - 1;
        }
    }
    // A match ends at 4 or later, so 0 means none was found and the input can be returned
    // uncopied.
    if (from == 0) {
        return text;
    }
    out.append(text.sliced(from));
    // A double space before the number leaves one behind, hence this trim.
    return trimmedAscii(QByteArrayView(out));
}

} // namespace

QByteArrayView trimmedAscii(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isAsciiSpace(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

QByteArrayView onlineArtist(QByteArrayView artist, QByteArray& out) {
    return withoutNumbers(trimmedAscii(artist), out);
}

QByteArrayView onlineTitle(QByteArrayView title) {
    return trimmedAscii(title);
}

QByteArrayView onlineLabel(QByteArrayView labels, QByteArray& out) {
    const qsizetype comma = labels.indexOf(',');
    return withoutNumbers(trimmedAscii(comma < 0 ? labels : labels.first(comma)), out);
}

QString onlineMediaType(const QString& format) {
    if (format.trimmed().isEmpty()) {
        return QString();
    }
    // An item may carry its count: "2xLP", "3 x CD".
    static const QRegularExpression count(QStringLiteral(R"(^\d+\s*x\s*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Items are tried in the order of the text, not of the table: "2xLP, Album" loses its 2x and
    // matches LP at once.
    for (QString item : format.split(QLatin1Char(','))) {
        item = item.trimmed();
        item.remove(count);
        for (const FormatName& f : kFormats) {
            if (item.compare(QString::fromUtf8(f.format), Qt::CaseInsensitive) == 0) {
                return QString::fromUtf8(f.mediaType);
            }
        }
    }
    return QStringLiteral("Other");
}

QByteArrayView onlineYear(QByteArrayView released) {
    const QByteArrayView t = trimmedAscii(released);
    // dddd, dddd-dd or dddd-dd-dd
    bool dated = (t.size() == 4 || t.size() == 7 || t.size() == 10);
    for (qsizetype i = 0; dated && i < t.size(); ++i) {
        // Positions 4 and 7 must hold dashes; month and day are not range-checked, so 1977-05-00
        // passes and gives 1977.
        dated = (i == 4 || i == 7) ? t[i] == '-' : isDigit(t[i]);
    }
    const QByteArrayView year = dated ? t.first(4) : t;
    // Starts false for an empty text, which would otherwise count as all zeros.
    bool zero = !year.isEmpty();
    for (const char c : year) {
        zero = zero && c == '0';
    }
    if (zero) {
        return QByteArrayView(); // the database's "unknown"
    }
    return dated ? year : released;
}

QByteArrayView onlineDate(QByteArrayView dateAdded) {
    const QByteArrayView t = trimmedAscii(dateAdded);
    // t[10] is the character after a ten-byte date, so a bare 2023-01-15 is returned as it came.
    if (t.size() < 11 || (t[10] != ' ' && t[10] != 'T')) {
        return dateAdded;
    }
    for (qsizetype i = 0; i < 10; ++i) {
        if ((i == 4 || i == 7) ? t[i] != '-' : !isDigit(t[i])) {
            return dateAdded;
        }
    }
    return t.first(10);
}

} // namespace cw
