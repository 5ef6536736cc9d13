// File > Import Albums and Export Albums in the real window: the summary before anything is
// stored, the record set taking the new albums in with the current record kept, the export
// of what is on screen, and failures said in a message.
#include "main_window/import_summary_dialog.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace cw {
namespace {

class TransferCommandsTest : public test::WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue({"'Can', 'Tago Mago', 'United Artists', NULL, NULL, NULL, 1971, NULL, NULL",
                       "'Neu!', 'Neu! 75', 'Brain', NULL, NULL, NULL, 1975, NULL, NULL",
                       "'Faust', 'IV', 'Virgin', NULL, NULL, NULL, 1973, NULL, NULL"});
        startWindow();
        window->setTransferFileChooser([this](bool forExport) {
            lastChoiceForExport = forExport;
            return chosen;
        });
    }

    // Answers the summary dialog once it shows: Import or Cancel; keeps what it said.
    void answerSummary(bool import) {
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, import] {
            auto* dialog = qobject_cast<ImportSummaryDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            summaryShown = dialog->findChild<QLabel*>(QStringLiteral("lblSummary"))->text();
            refusedShown = dialog->details()->toPlainText();
            importEnabled = dialog->importButton()->isEnabled();
            QTest::mouseClick(import ? dialog->importButton() : dialog->cancelButton(),
                              Qt::LeftButton);
        });
        poll->start();
    }

    QString chosen;
    bool lastChoiceForExport = false;
    QString summaryShown, refusedShown;
    bool importEnabled = false;
};

TEST_F(TransferCommandsTest, ImportShowsTheSummaryStoresOnYesAndKeepsTheCurrentRecord) {
    key(Qt::Key_F2); // the second album is current
    ASSERT_EQ(text(1), "Neu!");
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Artist,Title,Label,Year,Rating\n"
                           "Harmonia,Musik von Harmonia,Brain,1974,5\n"
                           "NEU!,neu! 75,BRAIN,1975,4\n"
                           "Cluster,Zuckerzeit,Brain,soon,3\n"
                           "La Düsseldorf,Viva,Teldec,1978,5\n");
    answerSummary(true);
    window->action("mnuImport")->trigger();

    EXPECT_FALSE(lastChoiceForExport);
    EXPECT_TRUE(summaryShown.contains("2 albums to add")) << summaryShown.toStdString();
    EXPECT_TRUE(summaryShown.contains("1 album already in the catalogue will be skipped"));
    EXPECT_TRUE(summaryShown.contains("1 row is refused"));
    EXPECT_TRUE(summaryShown.contains("Columns not imported: Rating"));
    EXPECT_TRUE(refusedShown.startsWith("Line 4: Year Recorded accepts a whole number"))
        << refusedShown.toStdString();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt,
              QStringLiteral("Imported 2 albums from \"%1\". 1 row was refused. 1 album already "
                             "in the catalogue skipped.")
                  .arg(chosen));
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "5");

    // The current record stayed; the new albums are in the record set after it.
    EXPECT_EQ(text(1), "Neu!");
    EXPECT_EQ(caption(), "Record: 2");
    QApplication::setActiveWindow(window.get());
    window->txtFields(1)->setFocus();
    key(Qt::Key_F6);
    EXPECT_EQ(text(1), "La Düsseldorf");
    EXPECT_EQ(caption(), "Record: 5");
}

// Another tool may have given albums negative keys; they are keys like any other.
TEST_F(TransferCommandsTest, ImportKeepsACurrentRecordWhoseKeyIsNegative) {
    window.reset();
    QFile::remove(path);
    makeCatalogue();
    test::execSql(path, "INSERT INTO Alblums (Alblum_ID, Artist, Title) VALUES "
                        "(-7, 'Can', 'Tago Mago'), (-3, 'Neu!', 'Neu! 75'), (5, 'Faust', 'IV')");
    startWindow();
    window->setTransferFileChooser([this](bool) { return chosen; });
    key(Qt::Key_F2);
    ASSERT_EQ(text(1), "Neu!");
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Artist,Title\nHarmonia,Musik von Harmonia\n");
    answerSummary(true);
    window->action("mnuImport")->trigger();

    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "4");
    EXPECT_EQ(text(1), "Neu!");
    EXPECT_EQ(caption(), "Record: 2");
}

TEST_F(TransferCommandsTest, CancelInTheSummaryStoresNothingAndAPendingEditIsStoredFirst) {
    type(field(2), "Future Days");
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Artist\nHarmonia\n");
    answerSummary(false);
    window->action("mnuImport")->trigger();
    EXPECT_TRUE(importEnabled);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Artist = 'Can'"), "Future Days");
}

// Cancel in the progress dialog while the accepted albums are being stored: nothing is.
TEST_F(TransferCommandsTest, CancelWhileStoringLeavesTheCatalogueAsItWas) {
    QByteArray csv = "Artist,Title,Notes\n";
    for (int i = 0; i < 200000; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title,Some notes about this copy\n";
    }
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, csv);
    bool imported = false;
    bool cancelled = false;
    auto* poll = new QTimer(window.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* summary = qobject_cast<ImportSummaryDialog*>(modal)) {
            imported = true;
            QTest::mouseClick(summary->importButton(), Qt::LeftButton);
        } else if (auto* progress = qobject_cast<QProgressDialog*>(modal); progress && imported) {
            if (auto* cancel = progress->findChild<QPushButton*>()) {
                cancelled = true;
                poll->stop();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    });
    poll->start();
    window->action("mnuImport")->trigger();
    poll->stop();
    EXPECT_TRUE(imported);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    EXPECT_EQ(caption(), "Record: 1");
}

TEST_F(TransferCommandsTest, AFileThatCannotBeImportedIsSaidInAMessage) {
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Name,Rating\nx,1\n");
    window->action("mnuImport")->trigger();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains("names none of the fields"))
        << services.boxes()[0].prompt.toStdString();
    EXPECT_TRUE(services.boxes()[0].prompt.contains(chosen));
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
}

TEST_F(TransferCommandsTest, ExportWritesEveryAlbumWithTheEditOnScreen) {
    type(field(3), "Brain Records");
    chosen = dir.file("out.csv");
    window->action("mnuExport")->trigger();
    EXPECT_TRUE(lastChoiceForExport);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt,
              QStringLiteral("Exported 3 albums to \"%1\".").arg(chosen));
    EXPECT_EQ(test::readAll(chosen),
              "Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,"
              "Notes\r\nCan,Tago Mago,Brain Records,,,,1971,,\r\nNeu!,Neu! 75,Brain,,,,1975,,\r\n"
              "Faust,IV,Virgin,,,,1973,,\r\n");
    EXPECT_EQ(text(3), "Brain Records");
}

TEST_F(TransferCommandsTest, ExportIntoAMissingFolderSaysWhyAndWritesNothing) {
    chosen = dir.file("no such folder/out.csv");
    window->action("mnuExport")->trigger();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.startsWith(
        QStringLiteral("Cannot write \"%1\": no such file or directory").arg(chosen)))
        << services.boxes()[0].prompt.toStdString();
    EXPECT_FALSE(QDir(dir.file("no such folder")).exists());
}

TEST_F(TransferCommandsTest, NoFileChosenDoesNothing) {
    chosen.clear();
    window->action("mnuImport")->trigger();
    window->action("mnuExport")->trigger();
    EXPECT_TRUE(services.boxes().isEmpty());
}

TEST(ImportSummaryDialogTest, NothingToAddLeavesOnlyCancelAndListsTheFirstHundred) {
    ImportSummary s;
    s.file = QStringLiteral("a.csv");
    s.refused = 150;
    for (int i = 0; i < ImportSummary::kListedRefusals; ++i) {
        s.refusedRows.push_back(
            {i + 2, QStringLiteral("it has 1 fields where the first line has 2")});
    }
    ImportSummaryDialog dialog(s);
    EXPECT_FALSE(dialog.importButton()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isDefault());
    const QStringList lines = dialog.details()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), "Line 2: it has 1 fields where the first line has 2.");
    EXPECT_EQ(lines.last(), "... and 50 more rows.");
    EXPECT_EQ(ImportSummaryDialog::headline(s), "\"a.csv\": 0 albums to add.\n150 rows are refused "
                                                "and will not be imported.");
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
} // namespace cw
