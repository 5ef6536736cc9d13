/*
 * Runs the main window on a catalogue that lives on a one-megabyte tmpfs and fills that disk up.
 * The test then adds records until a store fails, checks the message, the screen and the file,
 * frees the space and stores the same record again. Without root the test is skipped, since it has
 * to mount the disk itself.
 */
#include "window/window_fixture.h"

#include <QDir>
#include <QFile>
#include <sys/mount.h>
#include <unistd.h>

using namespace cw;
using cw::test::WindowFixture;

namespace {

// A catalogue on a tmpfs of its own, so the disk can be filled without touching the machine's.
class DiskFullTest : public WindowFixture {
protected:
    void SetUp() override {
        mountPoint = dir.file(QStringLiteral("small-disk"));
        ASSERT_TRUE(QDir().mkdir(mountPoint));
        // The user check comes first, so a mount is attempted only as root.
        if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs",
                                        0, "size=1m") != 0) {
            GTEST_SKIP()
                << "mounting a small tmpfs needs root (or CAP_SYS_ADMIN); not allowed here";
        }
        mounted = true;
        // Set only after the mount; a catalogue made earlier at this place would be hidden beneath
        // the new disk.
        path = mountPoint + QStringLiteral("/Cratewise Data.cwf");
    }
    void TearDown() override {
        // The window goes first so that it no longer uses the catalogue when its disk is detached.
        // TearDown also runs after a skip, when nothing is mounted.
        window.reset();
        if (mounted) {
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
        }
    }
    // Takes every free byte of the small disk.
    void fillDisk() {
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(4096, 'f');
        // QFile buffers its writes, so flush() is what brings out the disk's refusal. The file
        // stays in place until the test removes it.
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
        // The last partial block too.
        while (filler.write("f", 1) == 1 && filler.flush()) {
        }
    }
    QString mountPoint;
    bool mounted = false;
};

TEST_F(DiskFullTest, FullDiskIsReportedTheInputStaysAndTheEditStoresOnceThereIsRoom) {
    makeCatalogue({"'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
                   "'Björk', 'Post', NULL, NULL, NULL, NULL, NULL, NULL, NULL"});
    startWindow();
    const QString before = stored("SELECT group_concat(Artist || Title, '|') FROM Alblums");
    fillDisk();

    // Writing until the disk says no: each edit is a new record with the longest notes.
    const QString notes(255, QLatin1Char('n'));
    // The catalogue may still have free room inside its own pages, so several records can succeed
    // before one fails. The limit of 200 keeps the loop finite.
    bool full = false;
    for (int i = 0; i < 200 && !full; ++i) {
        // Emptied on each pass, so a box found afterwards belongs to this record.
        services.clearLog();
        key(Qt::Key_N, Qt::ControlModifier);
        type(field(1), QStringLiteral("Filler %1").arg(i));
        window->notesField()->setFocus();
        window->notesField()->insertLimited(notes);
        key(Qt::Key_F2);
        full = !services.boxes().isEmpty();
    }
    ASSERT_TRUE(full) << "the disk never filled";
    ASSERT_EQ(services.boxes().size(), 1);
    const QString message = services.boxes()[0].prompt;
    EXPECT_TRUE(message.contains("disk is full")) << message.toStdString();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    // The new record is still current with the user's input on screen.
    EXPECT_TRUE(text(1).startsWith("Filler"));
    EXPECT_EQ(window->notesField()->text(), notes);
    EXPECT_EQ(services.mousePointer(), PointerDefault);
    // Kept now, because the stored record is looked up by this text after the retry.
    const QString typed = text(1);

    {
        Database db = openCatalogue(path);
        EXPECT_EQ(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE "
                              "integrity_check = 'ok'"),
                  1);
    }
    // Only the beginning has to match, since filler records stored before the disk was full may
    // follow the two original ones.
    EXPECT_TRUE(
        stored("SELECT group_concat(Artist || Title, '|') FROM Alblums").startsWith(before));

    QFile::remove(mountPoint + QStringLiteral("/filler"));
    services.clearLog();
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    const QByteArray sql = "SELECT count(*) FROM Alblums WHERE Artist = '" + typed.toUtf8() + "'";
    // Exactly one: the failed attempt left no second copy behind.
    EXPECT_EQ(stored(sql.constData()), "1");
}

} // namespace
