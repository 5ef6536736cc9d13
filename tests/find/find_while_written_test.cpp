// Find while another program writes: a writer keeps exactly one "Needle" in every committed
// state, moving it from album to album, and every Find through the dialog must land on it,
// with the search split into key ranges read side by side, in either journal mode.
#include "find/frm_find.h"
#include "store/general_collation.h"
#include "store/record_set.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace cw;

namespace {

constexpr int kRecords = 3000;
constexpr int kFinds = 300;

struct Mode {
    const char* journal;
    Database::Mode open; // a catalogue that cannot be written keeps the mode it has
    const char* reported;
};

class FindWhileWritten : public ::testing::TestWithParam<Mode> {};

TEST_P(FindWhileWritten, EveryFindLandsOnTheOneMatchOfSomeCommittedState) {
    const Mode mode = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    std::vector<std::pair<std::int64_t, QString>> albums;
    for (int key = 1; key <= kRecords; ++key) {
        albums.emplace_back(key,
                            key == kRecords / 2 ? QStringLiteral("Needle") : QStringLiteral("Hay"));
    }
    test::makeToolCatalogue(path, albums, mode.journal);

    QProcess writer;
    writer.start(QStringLiteral(CW_NEEDLE_WRITER), {path, QString::number(kRecords)});
    ASSERT_TRUE(writer.waitForStarted(5000));
    ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readLine().trimmed(), "ready");

    Database db = Database::open(path, mode.open);
    registerGeneralCollation(db);
    EXPECT_EQ(db.queryText("PRAGMA journal_mode"), QLatin1String(mode.reported));
    // Side by side however small the table and however many processors the machine has.
    RecordSet records(db, SideReading{1, 4});
    RecordingWindowServices services;
    frmFind find(
        services, path, [&records]() -> RecordSet& { return records; },
        [&records](std::int64_t key) {
            return records.moveToKey(key) ? frmFind::Shown::Record : frmFind::Shown::NoSuchRecord;
        });
    find.txtSearch()->setText(QStringLiteral("needle"));

    int wrong = 0;
    int sideBySide = 0;
    for (int i = 0; i < kFinds; ++i) {
        services.clearLog();
        // Half the presses are first ones: the term changes every other press.
        find.txtSearch()->setText(i % 4 < 2 ? QStringLiteral("needle") : QStringLiteral("NEEDLE"));
        QTest::mouseClick(find.btnFind(), Qt::LeftButton);
        const bool landed = services.boxes().isEmpty() &&
                            records.values()[Field::Artist].toString() == QLatin1String("Needle");
        wrong += landed ? 0 : 1;
        sideBySide += records.lastSearch().readers == 4 ? 1 : 0;
    }
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(20000));
    const long commits = writer.readAllStandardOutput().trimmed().toLong();

    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sideBySide, kFinds);
    // The writer really wrote meanwhile.
    EXPECT_GT(commits, kFinds);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, FindWhileWritten,
                         ::testing::Values(Mode{"DELETE", Database::Mode::ReadOnly, "delete"},
                                           Mode{"WAL", Database::Mode::ReadWrite, "wal"}),
                         [](const auto& info) { return std::string(info.param.journal); });

} // namespace
