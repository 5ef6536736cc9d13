/*
 * Works out from a CSV file's first line which column holds which album field. mapColumns
 * normalises each heading, recognises the layout, and looks the headings up in the table that
 * belongs to it, so the tables' names must be in the form normalisedColumnName gives. Headings
 * without a match are collected as ignored. A first line that cannot be read, has too many
 * columns, names a field twice or names no field at all ends in a TransferError that quotes the
 * headings, shortened where they are long, or the limits.
 */
#include "csv_columns.h"

#include "csv_reader.h"
#include "store/field_text.h"
#include "transfer_error.h"

#include <QHash>
#include <algorithm>

namespace cw {
namespace {

// Names other programs and spreadsheets use for the fields, normalised.
struct Alias {
    // Already normalised: lower case, with no blank, '_', '-' or '.'. A name in any other form
    // would never be matched.
    const char* name;
    Field field;
};
// Several names may lead to one field, but a file may use only one of them: "Year" beside
// "Released" is refused by mapColumns as the same field twice.
constexpr Alias kAliases[] = {
    {"artist", Field::Artist},
    {"artists", Field::Artist},
    {"artistname", Field::Artist},
    {"band", Field::Artist},
    {"performer", Field::Artist},
    {"title", Field::Title},
    {"album", Field::Title},
    {"albumtitle", Field::Title},
    {"albumname", Field::Title},
    {"label", Field::Label},
    {"recordlabel", Field::Label},
    {"mediatype", Field::MediaType},
    {"media", Field::MediaType},
    {"format", Field::MediaType},
    {"musictype", Field::MusicType},
    {"genre", Field::MusicType},
    {"style", Field::MusicType},
    {"value", Field::Value},
    {"price", Field::Value},
    {"yearrecorded", Field::YearRecorded},
    {"year", Field::YearRecorded},
    {"recorded", Field::YearRecorded},
    {"released", Field::YearRecorded},
    {"yearreleased", Field::YearRecorded},
    {"releaseyear", Field::YearRecorded},
    {"datepurchased", Field::DatePurchased},
    {"purchased", Field::DatePurchased},
    {"purchasedate", Field::DatePurchased},
    {"dateacquired", Field::DatePurchased},
    {"dateadded", Field::DatePurchased},
    {"notes", Field::Notes},
    {"note", Field::Notes},
    {"comments", Field::Notes},
    {"comment", Field::Notes},
};

// The online database's collection export: the columns it has that we take.
constexpr Alias kOnlineColumns[] = {
    {"artist", Field::Artist},         {"title", Field::Title},
    {"label", Field::Label},           {"format", Field::MediaType},
    {"released", Field::YearRecorded}, {"dateadded", Field::DatePurchased},
    {"collectionnotes", Field::Notes},
};

// Takes the half-open range [begin, end). If a name were listed twice, the later entry would win,
// as insert replaces the value.
QHash<QString, Field> table(const Alias* begin, const Alias* end) {
    QHash<QString, Field> out;
    for (const Alias* a = begin; a != end; ++a) {
        out.insert(QString::fromLatin1(a->name), a->field);
    }
    return out;
}

QString fieldList() {
    QStringList names;
    for (const Field f : kExportFields) {
        names << fieldCaption(f);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// A name of exactly 60 characters is left whole; a longer one keeps its first 60 and gains an
// ellipsis, so a huge heading cannot swamp an error message.
QString shownColumnName(const QString& name) {
    constexpr qsizetype kShownCharacters = 60;
    return name.size() > kShownCharacters ? name.left(kShownCharacters) + QChar(0x2026) : name;
}

// Of 15 names the first 12 are shown, followed by " and 3 more".
QString shownColumnNames(const QStringList& names) {
    constexpr qsizetype kShownNames = 12;
    QStringList shown;
    for (qsizetype i = 0; i < std::min(kShownNames, names.size()); ++i) {
        shown << shownColumnName(names[i]);
    }
    QString out = shown.join(QStringLiteral(", "));
    if (names.size() > kShownNames) {
        out += QStringLiteral(" and %1 more").arg(names.size() - kShownNames);
    }
    return out;
}

// "Date_Purchased", "date-purchased" and "DATE PURCHASED" all become "datepurchased". Other
// punctuation is kept, which is why mapColumns can look for "catalog#".
QString normalisedColumnName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (!c.isSpace() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.')) {
            out += c.toCaseFolded();
        }
    }
    return out;
}

// Gives, for each field, the number of its column counted from 0. Throws TransferError when the
// header cannot be used, so a returned map has at least one field mapped.
ColumnMap mapColumns(const CsvRecord& header, const QString& fileName) {
    if (!header.problem().isEmpty()) {
        throw TransferError(QStringLiteral("Cannot read the first line of \"%1\": %2.")
                                .arg(fileName, header.problem()));
    }
    if (header.fieldCount() > kMaxImportColumns) {
        throw TransferError(QStringLiteral("The first line of \"%1\" has %2 columns; Cratewise "
                                           "imports files of at most %3 columns. Keep the "
                                           "columns of the albums' fields and import it again.")
                                .arg(fileName)
                                .arg(header.fieldCount())
                                .arg(kMaxImportColumns));
    }
    ColumnMap map;
    map.columnCount = header.fieldCount();
    // -1 means the file has no column for the field. The check for a field named twice relies on
    // it as well.
    map.columnOf.fill(-1);
    // Two parallel lists with one entry a column: names keeps the user's spelling for messages,
    // normalised is what gets compared.
    QStringList names, normalised;
    for (int c = 0; c < header.fieldCount(); ++c) {
        const QByteArrayView raw = header.field(c);
        names << QString::fromUtf8(raw.data(), raw.size()).trimmed();
        normalised << normalisedColumnName(names.back());
    }

    QStringList ours;
    for (const Field f : kExportFields) {
        ours << normalisedColumnName(fieldCaption(Field(f)));
    }
    QHash<QString, Field> known;
    // The whole list must agree, in number and order. One column moved, added or missing sends the
    // file on to the tables below, which accept any order.
    if (normalised == ours) {
        map.layout = CsvLayout::Cratewise;
        for (int c = 0; c < int(std::size(kExportFields)); ++c) {
            // The lists being equal, a field's place in kExportFields is also its column.
            map.columnOf[size_t(fieldIndex(kExportFields[c]))] = c;
        }
        return map;
    }
    // A release id alone does not settle it; one of the other two headings must be there too.
    if (normalised.contains(QStringLiteral("releaseid")) &&
        (normalised.contains(QStringLiteral("catalog#")) ||
         normalised.contains(QStringLiteral("collectionfolder")))) {
        map.layout = CsvLayout::OnlineCollection;
        // This table replaces the aliases and is not added to them: a "Genre" or "Price" column is
        // ignored in this layout, and "Collection Notes" is known only here.
        known = table(std::begin(kOnlineColumns), std::end(kOnlineColumns));
    } else {
        known = table(std::begin(kAliases), std::end(kAliases));
    }

    for (int c = 0; c < normalised.size(); ++c) {
        const auto found = known.constFind(normalised[c]);
        if (found == known.constEnd()) {
            // A blank heading is listed by its position counted from 1, so the third column shows
            // as "(column 3)".
            map.ignored << (names[c].isEmpty() ? QStringLiteral("(column %1)").arg(c + 1)
                                               : names[c]);
            continue;
        }
        // A second column for the same field is an error and does not overwrite the first, since
        // either could be the one the user means.
        const int previous = map.columnOf[size_t(fieldIndex(*found))];
        if (previous >= 0) {
            throw TransferError(
                QStringLiteral("The first line of \"%1\" names %2 twice (\"%3\" in "
                               "column %4 and \"%5\" in column %6); keep one of "
                               "them and import it again.")
                    .arg(fileName, fieldCaption(*found), shownColumnName(names[previous]))
                    .arg(previous + 1)
                    .arg(shownColumnName(names[c]))
                    .arg(c + 1));
        }
        map.columnOf[size_t(fieldIndex(*found))] = c;
    }
    // One recognised column is enough to go on. A header with no columns also ends here, as 0
    // equals 0.
    if (map.ignored.size() == map.columnCount) {
        throw TransferError(QStringLiteral("The first line of \"%1\" names none of the fields "
                                           "Cratewise imports (%2); it reads: %3.")
                                .arg(fileName, fieldList(), shownColumnNames(names)));
    }
    return map;
}

} // namespace cw
