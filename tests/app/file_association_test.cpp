// A catalogue is a file type of its own: by its name (*.cwf) and by its header (SQLite with
// Cratewise's application id), as the desktop's shared MIME database reads the installed
// type; the desktop entry opens such a file.
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cw {
namespace {

const QString kType = QStringLiteral("application/x-cratewise-catalogue");

// What a file manager reading the shared MIME database (GLib's, as GNOME's does) calls a
// file; empty when gio is not installed.
QString contentType(const QString& file, const QString& dataDirs) {
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) {
        return {};
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_DIRS", dataDirs);
    p.setProcessEnvironment(env);
    p.start(gio, {"info", "-a", "standard::content-type", file});
    p.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const qsizetype at = out.indexOf("standard::content-type: ");
    return at < 0 ? QStringLiteral("?") : out.mid(at + 24).trimmed();
}

TEST(FileAssociation, CataloguesAreKnownByNameAndByHeader) {
    // The installed layout, share/mime/packages/cratewise.xml, in a data folder of its own,
    // with the cache the package's trigger builds.
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath("mime/packages"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CW_RESOURCES_DIR "/cratewise-mime.xml"),
                            data.filePath("mime/packages/cratewise.xml")));
    const QString update = QStandardPaths::findExecutable("update-mime-database");
    if (update.isEmpty()) {
        GTEST_SKIP() << "needs update-mime-database (shared-mime-info)";
    }
    ASSERT_EQ(QProcess::execute(update, {data.filePath("mime")}), 0);
    const QString dataDirs = data.path() + QStringLiteral(":/usr/share");

    QTemporaryDir folder;
    const QString catalogue = folder.filePath("albums.data");
    createCatalogueFile(catalogue);
    const QString plain = folder.filePath("other.data");
    test::execSql(plain, "CREATE TABLE t (a)");

    // By its header, whatever its name.
    const QString found = contentType(catalogue, dataDirs);
    if (found.isEmpty()) {
        GTEST_SKIP() << "needs gio (libglib2.0-bin) to ask the MIME database about content";
    }
    EXPECT_EQ(found, kType);
    EXPECT_EQ(contentType(plain, dataDirs), "application/vnd.sqlite3");

    // By its name, before it exists (Qt reads the same database).
    qputenv("XDG_DATA_DIRS", dataDirs.toLocal8Bit());
    const QMimeDatabase mime;
    EXPECT_EQ(
        mime.mimeTypeForFile(folder.filePath("new.cwf"), QMimeDatabase::MatchExtension).name(),
        kType);
    EXPECT_TRUE(mime.mimeTypeForName(kType).inherits("application/vnd.sqlite3"));
}

TEST(FileAssociation, TheDesktopEntryOpensTheFileItIsGiven) {
    const QString entry =
        QString::fromUtf8(test::readAll(QStringLiteral(CW_RESOURCES_DIR "/cratewise.desktop")));
    EXPECT_TRUE(entry.contains("\nExec=cratewise %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=" + kType + ";\n")) << entry.toStdString();
}

} // namespace
} // namespace cw
