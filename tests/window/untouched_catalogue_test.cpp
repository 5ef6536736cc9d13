// A catalogue that is refused, only read, or opened and closed without a change is left byte
// for byte and mtime for mtime as it was, with nothing beside it: backup and sync tools see
// no reason to copy it again.
#include "app/command_line.h"
#include "transfer/transfer_command.h"
#include "window_fixture.h"

#include <QDir>
#include <QTextStream>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace cw {
namespace {

// Checks that a catalogue keeps its bytes, its modification time and its surroundings through
// actions that must not change it. The test runs a table of cases, and for each one it makes a new
// catalogue, prepares it, sets its time back, takes a snapshot, acts and compares a second
// snapshot with the first. Some cases go through the window, others through the transfer command
// run in this process.
struct Seen {
    QByteArray bytes;
    timespec mtime{};
    QStringList folder;
};

class UntouchedCatalogueTest : public test::WindowFixture {
protected:
    Seen seen() const {
        Seen s;
        s.bytes = test::readAll(path);
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        s.mtime = st.st_mtim;
        // Hidden files are listed too, so a journal or temporary file left behind shows even if
        // its name starts with a dot.
        s.folder = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        return s;
    }
    // Long ago, so that any write at all shows in the time.
    void ageCatalogue() {
        // The entries are the access and the modification time, in that order.
        const timespec old[2] = {{978307200, 0}, {978307200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    }
    int command(const QStringList& args) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int status = runTransferCommand(parseCommandLine(args).transfer, o, e);
        said = out + err;
        return status;
    }
    // The index the keyset is read from, overwritten where its first page lies.
    void damageKeyIndex() {
        qint64 page = 0;
        qint64 size = 0;
        {
            // Kept in its own block so that the database is closed before the file is rewritten
            // underneath it.
            Database db = Database::open(path, Database::Mode::ReadOnly);
            page = db.queryInt("SELECT rootpage FROM sqlite_master WHERE name = 'Alblum_ID'");
            size = db.queryInt("PRAGMA page_size");
        }
        QByteArray bytes = test::readAll(path);
        // Page 1 holds the file header and the schema; damage there would break more than the
        // index.
        ASSERT_GT(page, 1);
        // SQLite numbers pages from 1, so with 4096-byte pages page 5 starts at byte 16384. The
        // length stays the same and only this page's start is spoilt.
        bytes.replace((page - 1) * size, 64, QByteArray(64, '\xee'));
        test::writeAll(path, bytes);
    }
    QString said;
};

const QStringList kRows{
    "'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, 1972, NULL, NULL",
    "'Björk', 'Post', NULL, NULL, NULL, NULL, 1995, NULL, NULL",
};

TEST_F(UntouchedCatalogueTest, NothingIsWrittenToACatalogueRefusedOnlyReadOrLeftUnchanged) {
    const QString csv = dir.file(QStringLiteral("albums.csv"));
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
    } cases[] = {
        {"start and Exit", [] {},
         [this] {
             startWindow();
             ASSERT_TRUE(window->Data1()->isOpen());
             key(Qt::Key_F2);
             window->action("mnuExit")->trigger();
             // The window is destroyed before the second snapshot, so whatever closing the
             // catalogue does is covered as well.
             window.reset();
         }},
        {"damaged key index", [this] { damageKeyIndex(); },
         [this] {
             window = std::make_unique<frmDataEnt>(services, path);
             window->Form_Load();
             QCoreApplication::processEvents();
             EXPECT_FALSE(window->Data1()->isOpen());
             window.reset();
         }},
        {"dry run", [&] { test::writeAll(csv, "Artist,Title\nCan,Tago Mago\n"); },
         [&] {
             EXPECT_EQ(command({"--import", csv, "--dry-run"}), 0) << said.toStdString();
         }},
        {"refused import",
         [&] { test::writeAll(csv, "Artist,Title,Year\nCan,Tago Mago,1971\nFaust,IV,soon\n"); },
         [&] {
             // One bad year refuses the whole file: the good first row is not stored either, and
             // the status is 2.
             EXPECT_EQ(command({"--import", csv}), 2) << said.toStdString();
         }},
        {"empty import", [&] { test::writeAll(csv, ""); },
         [&] {
             EXPECT_EQ(command({"--import", csv}), 1);
         }},
        {"export", [] {},
         [&] {
             EXPECT_EQ(command({"--export", dir.file(QStringLiteral("out.csv"))}), 0)
                 << said.toStdString();
             // The export's own output would count as a change in the folder listing.
             QFile::remove(dir.file(QStringLiteral("out.csv")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(dir.file(f));
        }
        makeCatalogue(kRows);
        c.prepare();
        // After prepare, because damaging the index writes the file and would set a new time.
        ageCatalogue();
        const Seen before = seen();
        c.act();
        const Seen after = seen();
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        EXPECT_EQ(after.folder, before.folder);
    }
}

} // namespace
} // namespace cw
