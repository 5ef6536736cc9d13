#include "main_window/frm_data_ent.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace cw;

namespace {

QStringList itemsOf(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out << combo->itemText(i);
    }
    return out;
}

class StartUpTest : public ::testing::Test {
protected:
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    QString path = dir.file(QStringLiteral("Cratewise Data.cwf"));
};

TEST_F(StartUpTest, FirstStartCreatesTheCatalogueAndFillsTheSortedPickLists) {
    frmDataEnt window(services, path);
    QSignalSpy returned(&window, &frmDataEnt::loadHandlerReturned);
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_NO_THROW(verifyCatalogueFile(path));
    EXPECT_TRUE(services.boxes().isEmpty());

    EXPECT_EQ(itemsOf(window.cboMedium()),
              QStringList({"Cassette", "Compact Disc", "DAT", "Eight Track", "MiniDisc", "Other",
                           "Reel-To-Reel", "Vinyl"}));
    EXPECT_EQ(itemsOf(window.cboMusicType()),
              QStringList({"Classical", "Contemporary", "Country", "Dance", "Folk", "Hard Rock",
                           "Heavy Metal", "Instrumental", "Jazz", "New Age", "Other", "Rap",
                           "Rythym and Blues", "Soft Rock", "Sound Effects", "Soundtracks"}));
    // Filling the lists leaves the edit fields as they were.
    EXPECT_EQ(window.cboMusicType()->currentText(), "Soft Rock");
    EXPECT_EQ(window.cboMedium()->currentText(), "Cassette");

    // The binding may open only after the handler has returned.
    EXPECT_EQ(returned.count(), 0);
    EXPECT_TRUE(returned.wait(1000));
}

TEST_F(StartUpTest, LaterStartChangesNothingInTheFile) {
    createCatalogueFile(path);
    test::execSql(path, "INSERT INTO Alblums (Artist) VALUES ('Nick Drake')");
    const QByteArray before = test::readAll(path);
    frmDataEnt window(services, path);
    ASSERT_TRUE(window.Form_Load());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(test::readAll(path), before);
    EXPECT_EQ(window.cboMedium()->count(), 8);
}

TEST_F(StartUpTest, RefusedCatalogueIsReportedWithItsPathAndEndsTheStartUp) {
    test::writeAll(path, "not a catalogue at all");
    frmDataEnt window(services, path);
    QSignalSpy returned(&window, &frmDataEnt::loadHandlerReturned);
    EXPECT_FALSE(window.Form_Load());
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains(path));
    EXPECT_TRUE(services.boxes()[0].prompt.contains("not a database"));
    EXPECT_EQ(services.boxes()[0].style, 48);
    EXPECT_EQ(test::readAll(path), "not a catalogue at all");
    EXPECT_EQ(window.cboMedium()->count(), 0);
    QTest::qWait(20);
    EXPECT_EQ(returned.count(), 0);
}

TEST_F(StartUpTest, PreludeThatFailsStopsBeforeAnythingIsShownOrCreated) {
    frmDataEnt window(services, path);
    EXPECT_FALSE(window.Form_Load([] { return false; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
