#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "support/test_support.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace cw;

namespace {

struct Row {
    QString artist;
    QString notes;
    bool operator==(const Row&) const = default;
};

// What the writer said: the last stored values of each key, and a write it had begun.
struct Reported {
    QMap<qint64, Row> stored;
    QMap<qint64, Row> intendedEdit; // the edit begun after the last stored values
    std::optional<Row> intendedNew;
    int storedWrites = 0; // every "stored" line, edits included
};

void parse(const QByteArray& output, Reported& r) {
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3) {
            continue; // the line the kill cut short
        }
        const QList<QByteArray> head = parts[0].split(' ');
        if (head.size() != 2) {
            continue;
        }
        const Row row{QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])};
        if (head[0] == "intend") {
            if (head[1] == "new") {
                r.intendedNew = row;
            } else {
                r.intendedEdit[head[1].toLongLong()] = row;
            }
        } else if (head[0] == "stored") {
            const qint64 key = head[1].toLongLong();
            r.stored[key] = row;
            ++r.storedWrites;
            r.intendedEdit.remove(key);
            r.intendedNew.reset();
        }
    }
}

TEST(CrashDuringWritesTest, KillNineAtRandomMomentsLosesNoStoredRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    const quint32 seed = QRandomGenerator::global()->generate();
    std::printf("seed %u\n", seed);
    QRandomGenerator rng(seed);
    Reported reported;
    int kills = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(QStringLiteral(CW_CRASH_WRITER), {path, QString::number(seed + round)});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Wait until the writer has stored a record, then a random moment more.
        QByteArray output;
        while (!output.contains("stored ") && writer.waitForReadyRead(10000)) {
            output += writer.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("stored ")) << writer.readAllStandardError().toStdString();
        QThread::usleep(rng.bounded(60000u));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit)
            << writer.readAllStandardError().toStdString();
        ++kills;
        // Killed while open: the log with its edits stays beside the file.
        ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
        parse(output + writer.readAllStandardOutput(), reported);

        // The writer ran in WAL: its committed edits are in the log, which this open folds in.
        QMap<qint64, Row> inFile;
        {
            Database db = openCatalogue(path);
            Statement check = db.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            ASSERT_EQ(check.columnText(0), "ok");
            Statement rows = db.prepare("SELECT Alblum_ID, Artist, ifnull(Notes, '') FROM Alblums");
            while (rows.step()) {
                inFile[rows.columnInt64(0)] = Row{rows.columnText(1), rows.columnText(2)};
            }
        }
        // Closed, the catalogue is one file in the rollback journal: a copy of it alone holds
        // every record.
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        ASSERT_EQ(test::readAll(path).mid(18, 2), QByteArray("\x01\x01"));
        const QString copy = dir.filePath(QStringLiteral("copy.cwf"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        {
            Database alone = Database::open(copy, Database::Mode::ReadOnly);
            ASSERT_EQ(alone.queryInt("SELECT count(*) FROM Alblums"), inFile.size());
        }
        for (auto it = reported.stored.cbegin(); it != reported.stored.cend(); ++it) {
            ASSERT_TRUE(inFile.contains(it.key())) << "stored record " << it.key() << " is gone";
            const Row& now = inFile[it.key()];
            // Byte for byte as reported, or as the edit that was under way when killed.
            if (now != it.value()) {
                ASSERT_TRUE(reported.intendedEdit.contains(it.key()) &&
                            now == reported.intendedEdit[it.key()])
                    << "record " << it.key() << " holds " << now.artist.toStdString();
                reported.stored[it.key()] = now;
            }
        }
        // A record in the file that was never reported stored can only be the insert that was
        // under way; it then counts as stored.
        for (auto it = inFile.cbegin(); it != inFile.cend(); ++it) {
            if (!reported.stored.contains(it.key())) {
                ASSERT_TRUE(reported.intendedNew && *reported.intendedNew == it.value())
                    << "unexpected record " << it.key();
                reported.stored[it.key()] = it.value();
            }
        }
        reported.intendedEdit.clear();
        reported.intendedNew.reset();
    }
    EXPECT_GE(kills, 50);
    // Every round waited for a stored write before its kill.
    EXPECT_GE(reported.storedWrites, 60);
}

} // namespace
