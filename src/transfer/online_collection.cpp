/*
 * Rewrites single column texts with a pattern, a cut or a table lookup; the functions do not call
 * each other, and all they keep between calls is constant patterns.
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
// Names are compared whole, so "CDr" needs its own entry beside "CD".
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

} // namespace

QString onlineArtist(const QString& artist) {
    // The look-ahead keeps the comma: "A (2), B (3)" becomes "A, B", while "A (2)x" stays as it
    // is.
    static const QRegularExpression suffix(QStringLiteral(R"( \(\d+\)(?=$|[ ,]))"));
    QString out = artist;
    out.remove(suffix);
    return out;
}

QString onlineLabel(const QString& labels) {
    const qsizetype comma = labels.indexOf(QLatin1Char(','));
    return comma < 0 ? labels : labels.left(comma).trimmed();
}

QString onlineMediaType(const QString& format) {
    if (format.trimmed().isEmpty()) {
        return QString();
    }
    // An item may carry its count: "2xLP", "3 x CD".
    static const QRegularExpression count(QStringLiteral(R"(^\d+\s*x\s*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Items are tried in the order of the text, so "Album, 2xLP, CD" gives "Vinyl": "Album" is in
    // no entry and "LP" is met before "CD".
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

QString onlineYear(const QString& released) {
    // Month and day are optional: "1977", "1977-05" and "1977-05-00" all give "1977"; other text
    // goes back untrimmed.
    static const QRegularExpression yearOfDate(QStringLiteral(R"(^(\d{4})(-\d{2}){0,2}$)"));
    const QString t = released.trimmed();
    const QRegularExpressionMatch m = yearOfDate.match(t);
    return m.hasMatch() ? m.captured(1) : released;
}

QString onlineDate(const QString& dateAdded) {
    // Needs a space or T after the day, so a bare "2023-01-15" has no match and is returned as
    // given.
    static const QRegularExpression dateOfTime(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[ T])"));
    const QString t = dateAdded.trimmed();
    const QRegularExpressionMatch m = dateOfTime.match(t);
    return m.hasMatch() ? m.captured(1) : dateAdded;
}

} // namespace cw
