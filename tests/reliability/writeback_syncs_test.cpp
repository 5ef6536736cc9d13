/*
 * Measures what storing an edit costs in disk syncs. The probe program runs twice under strace on
 * the same catalogue, first with no edits and then with 100, and the difference is the cost of the
 * write-backs alone. The stored rows and the file's journal state are checked last, once the probe
 * has closed the catalogue.
 */
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace cw;

namespace {

struct TracedRun {
    // Stays false on a timeout, a nonzero exit code or a missing "stored N" line, and syncs then
    // means nothing.
    bool ran = false;
    QString output;
    long syncs = 0;
};

// The real window under strace: the fsync and fdatasync calls of the whole process.
TracedRun syncsOf(const QString& strace, const QString& path, int edits, const QString& log) {
    QProcess probe;
    // Merged so that strace's own errors reach output, where the test looks for "ptrace".
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(strace, {"-f", "-c", "-e", "trace=fdatasync,fsync", "-o", log,
                         QStringLiteral(CW_WRITEBACK_PROBE), path, QString::number(edits)});
    TracedRun run;
    if (!probe.waitForFinished(60000)) {
        return run;
    }
    run.output = QString::fromUtf8(probe.readAll());
    run.ran = probe.exitCode() == 0 && run.output.contains(QStringLiteral("stored %1").arg(edits));
    // Captures the calls column of strace's summary; the errors column may be absent. A row "60.00
    // 0.001200 12 100 2 fsync" gives 100, and the total row does not match.
    static const QRegularExpression row(
        QStringLiteral(
            "^\\s*[\\d.]+\\s+[\\d.]+\\s+\\d+\\s+(\\d+)\\s+(?:\\d+\\s+)?(fsync|fdatasync)\\s*$"),
        QRegularExpression::MultilineOption);
    const QString table = QString::fromUtf8(test::readAll(log));
    for (auto m = row.globalMatch(table); m.hasNext();) {
        run.syncs += m.next().captured(1).toLong();
    }
    run.output += table;
    return run;
}

// While the catalogue is open it runs in WAL with synchronous=FULL: a write-back costs one
// sync, where the rollback journal costs four.
TEST(WritebackSyncsTest, HundredWriteBacksCostAboutHundredSyncs) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        GTEST_SKIP() << "strace is not installed";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('One'), ('Two')");
    const TracedRun none = syncsOf(strace, path, 0, dir.filePath(QStringLiteral("none.log")));
    if (!none.ran && none.output.contains(QStringLiteral("ptrace"))) {
        GTEST_SKIP() << "strace cannot trace here: " << none.output.toStdString();
    }
    ASSERT_TRUE(none.ran) << none.output.toStdString();
    const TracedRun hundred =
        syncsOf(strace, path, 100, dir.filePath(QStringLiteral("hundred.log")));
    ASSERT_TRUE(hundred.ran) << hundred.output.toStdString();
    // Opening and closing cancel out: 8 syncs without edits and 108 with them would give 100. At
    // four syncs each, the result would be near 400.
    const long perHundred = hundred.syncs - none.syncs;
    std::printf("syncs: open and exit alone %ld, with 100 write-backs %ld\n", none.syncs,
                hundred.syncs);
    EXPECT_GE(perHundred, 95) << hundred.output.toStdString();
    EXPECT_LE(perHundred, 115) << hundred.output.toStdString();
    // Every edit stored; the closed catalogue is back in the rollback journal, whole.
    Database db = Database::open(path, Database::Mode::ReadOnly);
    Statement rows = db.prepare("SELECT group_concat(Artist, '|') FROM Alblums");
    ASSERT_TRUE(rows.step());
    // Even edits land on the first record and odd ones on the second, so the last two remain.
    EXPECT_EQ(rows.columnText(0), QStringLiteral("Edit 98|Edit 99"));
    // These header bytes are SQLite's write and read versions: 1 for a rollback journal, 2 for
    // WAL.
    EXPECT_EQ(test::readAll(path).mid(18, 2), QByteArray("\x01\x01"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

} // namespace
