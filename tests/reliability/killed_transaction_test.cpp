#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using namespace cw;

namespace {

// A writer killed while its uncommitted pages are already in the file leaves the file longer
// or shorter than its header says, with a hot journal beside it: the catalogue must open, be
// rolled back to what was committed, and be whole.
TEST(KilledTransactionTest, HotJournalIsRolledBackNotRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Committed')");

    QProcess writer;
    writer.start(QStringLiteral(CW_SPILL_WRITER), {path});
    ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readLine().trimmed(), "spilled");
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0) << "no hot journal left";

    Database db = openCatalogue(path);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = "
                          "'ok'"),
              1);
    Statement rows = db.prepare("SELECT group_concat(Artist) FROM Alblums");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), "Committed");
}

} // namespace
