/*
 * Gives each test a fresh catalogue in its own folder, fills it through the sqlite3 program and
 * reads it back as one line of text per album. SetUp sets catalogue_, so a derived SetUp calls it
 * first.
 */
#include "transfer_fixture.h"

#include "store/catalogue_file.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QProcess>

namespace cw::test {

void TransferFixture::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    catalogue_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(catalogue_);
}

QString TransferFixture::writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QFile f(path);
    // EXPECT and not ASSERT, which can only be used in functions returning void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

void TransferFixture::sqliteCli(const QString& path, const QByteArray& sql) const {
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    ASSERT_TRUE(cli.waitForStarted(10000)) << "the sqlite3 program is not installed";
    cli.write(sql);
    // Ends sqlite3's input; without it the program would wait for more and never exit.
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

QStringList TransferFixture::albums(const QString& path) {
    Database db = Database::open(path, Database::Mode::ReadOnly);
    // quote() turns NULL into the text NULL, so one empty field does not make the whole joined
    // line NULL.
    Statement rows =
        db.prepare("SELECT quote(Artist) || '|' || quote(Title) || '|' || quote(Label) || '|' || "
                   "quote(MediaType) || '|' || quote(MusicType) || '|' || quote(Value) || '|' || "
                   "quote(YearRecorded) || '|' || quote(DatePurchased) || '|' || quote(Notes) "
                   "FROM Alblums ORDER BY Alblum_ID");
    QStringList out;
    while (rows.step()) {
        out << rows.columnText(0);
    }
    return out;
}

} // namespace cw::test
