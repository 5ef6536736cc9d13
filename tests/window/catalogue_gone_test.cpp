// The catalogue deleted, moved or replaced while the window has it open: the next write-back
// or Find says so naming the file, nothing is stored into or shown from another file, and the
// user can always leave.
#include "window/window_fixture.h"

#include "find/frm_find.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace cw;
using cw::test::WindowFixture;

namespace {

const QStringList kRows{
    "'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
    "'Björk', 'Post', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
};

class CatalogueGoneTest : public WindowFixture {
public:
    // The window with the binding open on the catalogue as it is now.
    void openWindow() {
        startWindow();
        for (int i = 0; i < 100 && !window->Data1()->isOpen(); ++i) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(window->Data1()->isOpen());
        window->txtFields(1)->setFocus();
    }
    QString file(const QString& name) const { return dir.file(name); }
    // Another catalogue with other records under the same keys.
    QString otherCatalogue() {
        const QString other = dir.file(QStringLiteral("other.cwf"));
        createCatalogueFile(other);
        test::execSql(other, "INSERT INTO Alblums (Artist) VALUES ('Other One'), ('Other Two')");
        return other;
    }
};

// As "cp" does it: the other file's bytes written into the file of that name, which keeps
// its inode.
void copyInPlace(const QString& from, const QString& to) {
    const QByteArray bytes = test::readAll(from);
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

qint64 integrityProblems(const QString& path) {
    Database db = Database::open(path, Database::Mode::ReadOnly);
    return db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'");
}

// As a file manager or "mv" does it: over the file of that name.
void replace(const QString& by, const QString& path) {
    ASSERT_EQ(::rename(QFile::encodeName(by).constData(), QFile::encodeName(path).constData()), 0);
}

struct Case {
    const char* name;
    std::function<void(CatalogueGoneTest&, const QString& path)> change;
    const char* said;
};

TEST_F(CatalogueGoneTest, WriteBackSaysSoAndExitLeavesWithoutStoring) {
    const Case cases[] = {
        {"deleted", [](CatalogueGoneTest&, const QString& p) { QFile::remove(p); },
         "has been deleted"},
        {"moved",
         [](CatalogueGoneTest& t, const QString& p) {
             QFile::rename(p, t.file(QStringLiteral("moved.cwf")));
         },
         "has been moved or renamed"},
        {"replaced", [](CatalogueGoneTest& t, const QString& p) { replace(t.otherCatalogue(), p); },
         "has been replaced by another file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) {
            QFile::remove(dir.file(f));
        }
        makeCatalogue(kRows);
        openWindow();
        type(field(1), "Typed after");
        c.change(*this, path);
        const QByteArray inPlaceNow =
            QFile::exists(path) ? test::storedContent(path) : QByteArray();
        services.clearLog();
        key(Qt::Key_F2);
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(path))
            << services.boxes()[0].prompt.toStdString();
        EXPECT_TRUE(services.boxes()[0].prompt.contains(QString::fromLatin1(c.said)))
            << services.boxes()[0].prompt.toStdString();
        EXPECT_EQ(caption(), "Record: 1");
        EXPECT_EQ(text(1), "Typed after");

        services.clearLog();
        QSignalSpy end(window.get(), &frmDataEnt::endProgram);
        window->action("mnuExit")->trigger();
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(QString::fromLatin1(c.said)));
        EXPECT_TRUE(services.boxes()[0].prompt.contains("cannot be stored"));
        EXPECT_EQ(end.count(), 1);
        window.reset();
        // The file now under the name is as it was; the moved catalogue holds what was stored.
        if (QFile::exists(path)) {
            EXPECT_EQ(test::storedContent(path), inPlaceNow);
        }
        if (QFile::exists(dir.file(QStringLiteral("moved.cwf")))) {
            Database db =
                Database::open(dir.file(QStringLiteral("moved.cwf")), Database::Mode::ReadOnly);
            EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums WHERE Artist = 'Nick Drake'"), 1);
        }
    }
}

// A sync tool renames a WAL copy of a catalogue over the open one while the window's edits
// are in its log: neither Export nor Import reads that log into the new file's pages, and
// the new file stays whole, with its own albums.
TEST_F(CatalogueGoneTest, ImportAndExportNeverReadTheLogIntoAFileRenamedOverIt) {
    for (const char* command : {"mnuExport", "mnuImport"}) {
        SCOPED_TRACE(command);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) {
            QFile::remove(dir.file(f));
        }
        makeCatalogue(kRows);
        openWindow();
        type(field(1), "Stored in the log");
        key(Qt::Key_F2);
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        const QString other = dir.file(QStringLiteral("other.cwf"));
        createCatalogueFile(other);
        test::execSql(other, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 300) INSERT INTO Alblums (Artist, Title) SELECT 'New "
                             "' || i, 'T' FROM n; PRAGMA journal_mode = WAL");
        const QByteArray otherBytes = test::readAll(other);
        replace(other, path);
        const QString csv = dir.file(QStringLiteral("albums.csv"));
        test::writeAll(csv, "Artist,Title\nCan,Ege Bamyasi\n");
        window->setTransferFileChooser(
            [&](bool forExport) { return forExport ? dir.file(QStringLiteral("out.csv")) : csv; });
        services.clearLog();
        window->action(command)->trigger();
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains("has been replaced by another file"))
            << services.boxes()[0].prompt.toStdString();
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out.csv"))));
        window->action("mnuExit")->trigger();
        window.reset();
        EXPECT_EQ(test::readAll(path), otherBytes);
        EXPECT_EQ(integrityProblems(path), 0);
        Database db = Database::open(path, Database::Mode::ReadOnly);
        EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums WHERE Artist LIKE 'New %'"), 300);
        EXPECT_EQ(db.queryInt("SELECT count(*) FROM Alblums"), 300);
    }
}

// "cp backup.cwf" over the open catalogue keeps its inode: the next write-back notices the
// foreign bytes before anything is written, keeps the edit on screen, and the closing step
// puts nothing of the old log into the copied file.
TEST_F(CatalogueGoneTest, ACopyOverTheOpenCatalogueIsNoticedAndNothingMoreIsWrittenIntoIt) {
    // With an edit stored before the copy the catalogue is in WAL, its log beside it; without,
    // still in the rollback journal.
    for (const bool storedBefore : {true, false}) {
        SCOPED_TRACE(storedBefore ? "edit in the log" : "nothing stored yet");
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) {
            QFile::remove(dir.file(f));
        }
        makeCatalogue(kRows);
        openWindow();
        if (storedBefore) {
            type(field(1), "Stored in the log");
            key(Qt::Key_F2); // stored; the second record is current
        }
        const QString backup = otherCatalogue();
        const QByteArray backupBytes = test::readAll(backup);
        copyInPlace(backup, path);
        type(field(1), "Typed after the copy");
        services.clearLog();
        key(Qt::Key_F2);
        ASSERT_EQ(services.boxes().size(), 1);
        const QString said = services.boxes()[0].prompt;
        EXPECT_TRUE(said.contains("has been overwritten by another program")) << said.toStdString();
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        EXPECT_EQ(text(1), "Typed after the copy");

        services.clearLog();
        QSignalSpy end(window.get(), &frmDataEnt::endProgram);
        window->action("mnuExit")->trigger();
        ASSERT_GE(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains("cannot be stored"));
        EXPECT_EQ(end.count(), 1);
        window.reset();
        EXPECT_EQ(test::readAll(path), backupBytes);
        EXPECT_EQ(integrityProblems(path), 0);
        EXPECT_EQ(test::storedContent(path), test::storedContent(backup));
    }
}

TEST_F(CatalogueGoneTest, FindInAReplacedCatalogueSaysSoAndShowsNothingOfTheNewFile) {
    makeCatalogue(kRows);
    openWindow();
    replace(otherCatalogue(), path);
    window->action("mnuFindRecord")->trigger();
    frmFind* find = window->findDialog();
    ASSERT_NE(find, nullptr);
    find->rbtArtist()->setChecked(true);
    find->txtSearch()->setText(QStringLiteral("Other Two"));
    services.clearLog();
    QTest::mouseClick(find->btnFind(), Qt::LeftButton);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains("has been replaced by another file"));
    EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(text(1), "Nick Drake");
}

} // namespace
