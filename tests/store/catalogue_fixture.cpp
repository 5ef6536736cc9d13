/*
 * Creates a catalogue file for a test and opens a separate connection for each write or read, so
 * the values it returns come from the file and not from what the code under test holds in memory.
 */
#include "catalogue_fixture.h"

#include "store/catalogue_file.h"

#include <QByteArray>
#include <sqlite3.h>

namespace cw::test {

void CatalogueFixture::SetUp() {
    // A failure here ends SetUp, and GoogleTest then skips the test body.
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path_);
}

std::int64_t CatalogueFixture::addAlbum(const QString& artist, const QString& title,
                                        const QString& label) {
    Database db = openCatalogue(path_);
    Statement insert = db.prepare("INSERT INTO Alblums (Artist, Title, Label) VALUES (?, ?, ?)");
    // A null QString, the default for title and label, becomes an empty optional, while an empty
    // string that is not null is still passed as text.
    auto orNull = [](const QString& s) {
        return s.isNull() ? std::nullopt : std::optional(s);
    };
    insert.bind(1, orNull(artist)).bind(2, orNull(title)).bind(3, orNull(label));
    insert.run();
    // SQLite keeps the last row id per connection, so it has to be asked of the one that inserted.
    return db.lastInsertRowId();
}

QVariant CatalogueFixture::storedValue(std::int64_t key, const char* field) const {
    Database db = Database::open(path_, Database::Mode::ReadOnly);
    // SQL cannot bind a column name, so field goes into the statement as it stands and must name a
    // column; the key is bound.
    const QByteArray sql =
        QByteArray("SELECT ") + field + ", typeof(" + field + ") FROM Alblums WHERE Alblum_ID = ?";
    Statement select = db.prepare(sql.constData());
    select.bind(1, key);
    // A missing record and a NULL field both give an invalid QVariant, so a caller cannot tell
    // them apart.
    if (!select.step() || select.isNull(0)) {
        return {};
    }
    if (select.columnType(0) == SQLITE_INTEGER) {
        return QVariant(qint64(select.columnInt64(0)));
    }
    return QVariant(select.columnText(0));
}

std::int64_t CatalogueFixture::storedCount() const {
    Database db = Database::open(path_, Database::Mode::ReadOnly);
    return db.queryInt("SELECT count(*) FROM Alblums");
}

} // namespace cw::test
