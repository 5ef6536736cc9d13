// What lies under the names SQLite keeps beside a catalogue is looked at before SQLite opens
// anything: a pipe there would block the open for ever, a folder or a link give odd reasons.
// Each is refused at once, saying which name holds what, and nothing is changed.
#include "file_states.h"
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace cw;
using namespace cw::test;

namespace {

// make receives the sidecar's full name, already encoded for the file system. said is only a piece
// of the expected message, so it is looked for with contains.
struct Case {
    const char* suffix;
    std::function<void(const QByteArray& native)> make;
    const char* said;
};

// The link's target plays no part in the expected message: what counts is that the name itself is
// a link.
const Case kCases[] = {
    {"-journal", [](const QByteArray& n) { ::mkfifo(n.constData(), 0644); },
     "is a named pipe (FIFO), not a file"},
    {"-wal", [](const QByteArray& n) { ::mkfifo(n.constData(), 0644); },
     "is a named pipe (FIFO), not a file"},
    {"-shm", [](const QByteArray& n) { ::mkfifo(n.constData(), 0644); },
     "is a named pipe (FIFO), not a file"},
    {"-wal", [](const QByteArray& n) { ::mkdir(n.constData(), 0755); }, "is a folder"},
    {"-journal", [](const QByteArray& n) { (void)::symlink("/etc/hostname", n.constData()); },
     "is a link"},
};

// The lambdas give the three entry points one signature and drop what they return, so one loop can
// run them all.
const std::pair<const char*, std::function<void(const QString&)>> kOpens[] = {
    {"open",
     [](const QString& p) {
         (void)openCatalogue(p);
     }},
    {"open for reading",
     [](const QString& p) {
         (void)openCatalogueForReading(p);
     }},
    {"create",
     [](const QString& p) {
         (void)createCatalogueFile(p);
     }},
};

TEST(CatalogueSidecarsTest, AnythingButAFileBesideTheCatalogueIsRefusedAtOnceAndNamed) {
    for (const auto& [how, open] : kOpens) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(how) + " " + c.suffix + " " + c.said);
            // A new folder for each pair, so no sidecar is left for the next case to meet.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
            // Create starts with no catalogue, only the sidecar. The other two need an existing
            // file, with a row in it to compare afterwards.
            if (std::string(how) != "create") {
                createCatalogueFile(path);
                execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Drake')");
            }
            const QString sidecar = path + QLatin1String(c.suffix);
            c.make(QFile::encodeName(sidecar));
            // Taken after make, so the sidecar's name is in the folder list and a refusal that
            // removed it would show as a difference.
            const FileState before = stateOf(path);
            QElapsedTimer clock;
            clock.start();
            try {
                open(path);
                ADD_FAILURE() << "opened";
            } catch (const DbError& e) {
                const QString said = e.description();
                EXPECT_EQ(e.number(), ErrNotAFile) << e.what();
                // The quoted name must be the sidecar's full path; naming the catalogue would not
                // do.
                EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(sidecar))) << e.what();
                EXPECT_TRUE(said.contains(QLatin1String(c.said))) << e.what();
            }
            // An open that waited out a long timeout before refusing would pass the checks above
            // and fail here.
            EXPECT_LT(clock.elapsed(), 2000);
            EXPECT_EQ(stateOf(path), before) << describe(stateOf(path));
        }
    }
}

} // namespace
