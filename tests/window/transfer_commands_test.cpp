// File > Import Albums and Export Albums in the real window: the summary before anything is
// stored, the record set taking the new albums in with the current record kept, the export
// of what is on screen, and failures said in a message.
#include "main_window/export_file_dialog.h"
#include "main_window/import_summary_dialog.h"
#include "services/install_paths.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

namespace cw {
namespace {

// Drives the catalogue window's import and export from their menu actions, then checks what the
// dialogs said, which messages the services recorded, and what the database or the written file
// holds. A test puts a path in chosen, which the window's file chooser hands back, and then
// triggers the action. An import that reaches its summary stays inside trigger() while that modal
// dialog is up, so a timer started beforehand has to find the dialog and click in it. The
// ImportSummaryDialogTest cases build the dialogs directly from filled-in values, without a
// window.
class TransferCommandsTest : public test::WindowFixture {
protected:
    void SetUp() override {
        // These rows take keys 1 to 3, which is why later queries pick out the imported albums
        // with Alblum_ID > 3. The values stand in the order of the export's header: artist, title,
        // label, music type, media type, value, year, date, notes.
        makeCatalogue({"'Can', 'Tago Mago', 'United Artists', NULL, NULL, NULL, 1971, NULL, NULL",
                       "'Neu!', 'Neu! 75', 'Brain', NULL, NULL, NULL, 1975, NULL, NULL",
                       "'Faust', 'IV', 'Virgin', NULL, NULL, NULL, 1973, NULL, NULL"});
        startWindow();
        // The lambda reads chosen when the action runs, not here, so a test may set the path at
        // any point before trigger(). An empty chosen stands for a file dialog that was dismissed.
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
            // Until the summary is the active modal widget the tick does nothing, so the helper
            // can be called well before the dialog exists.
            auto* dialog = qobject_cast<ImportSummaryDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            // Stopped before the click, because the click lets the import go on, and a further
            // tick must not answer a second time. The texts are also copied first, while the
            // dialog is sure to be there.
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

    // Answers each summary dialog that shows, in turn, with the next of answers; keeps what
    // each one said.
    void answerSummaries(std::vector<std::function<void(ImportSummaryDialog*)>> answers) {
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        // The lambda is not mutable and could not change a vector captured by value; through the
        // shared pointer each tick can take an answer off the queue.
        auto queue = std::make_shared<decltype(answers)>(std::move(answers));
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, queue] {
            auto* dialog = qobject_cast<ImportSummaryDialog*>(QApplication::activeModalWidget());
            // A dialog can still be the active one on the next tick after its answer. The property
            // set below marks it, so that the next answer waits for a new dialog instead of being
            // spent on the old one.
            if (!dialog || dialog->property("answered").toBool() || queue->empty()) {
                return;
            }
            dialog->setProperty("answered", true);
            summaries << dialog->findChild<QLabel*>(QStringLiteral("lblSummary"))->text();
            details << dialog->details()->toPlainText();
            // Copied out, since erasing the front of the queue destroys the function stored there
            // before it is called.
            const auto answer = queue->front();
            queue->erase(queue->begin());
            // The timer ends before the last answer runs, so nothing polls on while that answer's
            // click is being handled.
            if (queue->empty()) {
                poll->stop();
                poll->deleteLater();
            }
            answer(dialog);
        });
        poll->start();
    }

    // Filled by answerSummaries, one entry for each dialog in the order shown; answerSummary keeps
    // its single dialog's texts in summaryShown and refusedShown instead.
    QStringList summaries, details;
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
    // The dialogs came between the window and the keyboard, so the window is made active and a
    // field focused again before the next key. F6 then goes to the last record, the fifth, which
    // is the last row of the file.
    QApplication::setActiveWindow(window.get());
    window->txtFields(1)->setFocus();
    key(Qt::Key_F6);
    EXPECT_EQ(text(1), "La Düsseldorf");
    EXPECT_EQ(caption(), "Record: 5");
}

// Another tool may have given albums negative keys; they are keys like any other.
TEST_F(TransferCommandsTest, ImportKeepsACurrentRecordWhoseKeyIsNegative) {
    // The window goes first, so that it no longer holds the catalogue when the file is removed and
    // made anew with chosen keys.
    window.reset();
    QFile::remove(path);
    makeCatalogue();
    test::execSql(path, "INSERT INTO Alblums (Alblum_ID, Artist, Title) VALUES "
                        "(-7, 'Can', 'Tago Mago'), (-3, 'Neu!', 'Neu! 75'), (5, 'Faust', 'IV')");
    startWindow();
    // The chooser set in SetUp belonged to the window just destroyed; the new one needs its own.
    window->setTransferFileChooser([this](bool) { return chosen; });
    // The records run by key: -7, -3, 5. F2 moves from the first to the second, so the current key
    // is -3 when the import starts, and the caption must still say record 2 afterwards. Code that
    // took a key below zero to mean "no record" would lose the place here.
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
    // Typed but not yet stored when the import is triggered. The last check finds the new title in
    // the database although the import itself was cancelled, so the edit does not depend on the
    // answer in the summary.
    type(field(2), "Future Days");
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Artist\nHarmonia\n");
    answerSummary(false);
    window->action("mnuImport")->trigger();
    // Shows that Cancel was a real choice: the one row could have been imported, and the count
    // stays at 3 only because of the answer.
    EXPECT_TRUE(importEnabled);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Artist = 'Can'"), "Future Days");
}

// Cancel in the progress dialog while the accepted albums are being stored: nothing is.
TEST_F(TransferCommandsTest, CancelWhileStoringLeavesTheCatalogueAsItWas) {
    QByteArray csv = "Artist,Title,Notes\n";
    // So many rows make the storing last long enough for its progress dialog to come up and be
    // cancelled in the middle.
    for (int i = 0; i < 200000; ++i) {
        csv += "Artist " + QByteArray::number(i) + ",Title,Some notes about this copy\n";
    }
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, csv);
    // These locals are captured by reference. That holds because trigger() returns only after the
    // dialogs are done, and the timer is stopped again right after it, even if no Cancel button
    // was found.
    bool imported = false;
    bool cancelled = false;
    auto* poll = new QTimer(window.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Accepting the summary sets imported, and only then is a progress dialog cancelled. One
        // that shows earlier, while the file is still being read, is left alone, since cancelling
        // it would test a different step.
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
    // A cancelled import ends without a message, and none of the rows stored up to then remain:
    // the count is still 3 and the first record is still current.
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    EXPECT_EQ(caption(), "Record: 1");
}

TEST_F(TransferCommandsTest, AFileThatCannotBeImportedIsSaidInAMessage) {
    chosen = dir.file("albums.csv");
    test::writeAll(chosen, "Name,Rating\nx,1\n");
    // No answer is prepared, as a file without one known column name goes straight to the message
    // and shows no summary.
    window->action("mnuImport")->trigger();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.contains("names none of the fields"))
        << services.boxes()[0].prompt.toStdString();
    EXPECT_TRUE(services.boxes()[0].prompt.contains(chosen));
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
}

// A header wider than a table of albums is refused at once with its width said, however wide
// (600,000 names once kept the window busy for minutes); at the bound it is read, and the
// summary names a few of the columns it leaves out.
TEST_F(TransferCommandsTest, AHeaderOfMoreThanAThousandColumnsIsRefused) {
    // The first width is one past the bound of 1000, the second far beyond it; both must give the
    // same message with their own number.
    for (const int columns : {1001, 600000}) {
        SCOPED_TRACE(columns);
        // The recorded messages would otherwise add up over the rounds, and the check for exactly
        // one would fail in the second.
        services.clearLog();
        // Unnamed columns, as a spreadsheet saves a row of empty cells.
        const QByteArray header = "Artist" + QByteArray(columns - 1, ',');
        chosen = dir.file("wide.csv");
        test::writeAll(chosen, header + "\nHarmonia\n");
        window->action("mnuImport")->trigger();
        ASSERT_EQ(services.boxes().size(), 1);
        // The number goes in through a plain arg(), which writes no group separators, so the
        // second round expects "600000".
        EXPECT_EQ(services.boxes()[0].prompt,
                  QStringLiteral("The first line of \"%1\" has %2 columns; Cratewise imports "
                                 "files of at most 1000 columns. Keep the columns of the albums' "
                                 "fields and import it again.")
                      .arg(chosen)
                      .arg(columns));
        EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    }
    QByteArray header = "Artist";
    // c1 to c999 and Artist make exactly 1000 columns, which is accepted. Of the 999 unknown names
    // the summary lists 12 and counts the other 987.
    for (int c = 1; c < 1000; ++c) {
        header += ",c" + QByteArray::number(c);
    }
    test::writeAll(chosen, header + "\nHarmonia\n");
    answerSummary(false);
    window->action("mnuImport")->trigger();
    EXPECT_TRUE(summaryShown.endsWith("Columns not imported: c1, c2, c3, c4, c5, c6, c7, c8, c9, "
                                      "c10, c11, c12 and 987 more."))
        << summaryShown.toStdString();
}

TEST_F(TransferCommandsTest, ExportWritesEveryAlbumWithTheEditOnScreen) {
    // The label is changed on screen only. The exported first row must hold it, so the export has
    // to take in the pending edit before it writes.
    type(field(3), "Brain Records");
    chosen = dir.file("out.csv");
    window->action("mnuExport")->trigger();
    EXPECT_TRUE(lastChoiceForExport);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt,
              QStringLiteral("Exported 3 albums to \"%1\".").arg(chosen));
    // NULL fields come out as nothing between their commas, and rows end in CRLF. Can has no music
    // type, media type or value, hence the four commas between its label and 1971.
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
    // The export reports the missing folder and does not create it.
    EXPECT_FALSE(QDir(dir.file("no such folder")).exists());
}

TEST_F(TransferCommandsTest, NoFileChosenDoesNothing) {
    // With an empty path both actions must end silently, without even a message.
    chosen.clear();
    window->action("mnuImport")->trigger();
    window->action("mnuExport")->trigger();
    EXPECT_TRUE(services.boxes().isEmpty());
}

// The collection export as people have published it (a mark, CRLF, rows one field short),
// from the menu: every row comes in.
TEST_F(TransferCommandsTest, TheOnlineExportWithShortRowsImportsWhole) {
    chosen = dir.file("collection.csv");
    // The header has 13 columns and both rows have 12 fields. The quoted "CD, Album" counts as one
    // field despite its comma.
    test::writeAll(
        chosen, "\xEF\xBB\xBF"
                "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,"
                "CollectionFolder,Date Added,Collection Media Condition,"
                "Collection Sleeve Condition,Collection Notes\r\n"
                "4AD0237,The National ,High Violet ,4AD ,\"CD, Album\",,2010,1,U,"
                "2020-01-01 00:00:00,,\r\n"
                "HR-1,Laufey (2),Bewitched,Human Records (2),LP,,0,2,U,2021-02-03 10:00:00,,\r\n");
    answerSummary(true);
    window->action("mnuImport")->trigger();
    EXPECT_TRUE(summaryShown.contains("2 albums to add")) << summaryShown.toStdString();
    EXPECT_EQ(refusedShown, "");
    // What is stored differs from the file: spaces at the end of a value are gone, the "(2)" after
    // a name is dropped from artist and label alike, and a release year of 0 is stored as no year.
    EXPECT_EQ(stored("SELECT group_concat(Artist || '/' || Title || '/' || Label || '/' || "
                     "coalesce(YearRecorded, 'none'), '|') FROM Alblums WHERE Alblum_ID > 3"),
              "The National/High Violet/4AD/2010|Laufey/Bewitched/Human Records/none");
}

// Long values: listed with their field and length, imported only when the box is ticked,
// counted in the last word.
TEST_F(TransferCommandsTest, LongValuesAreShortenedWhenTheBoxIsTicked) {
    chosen = dir.file("long.csv");
    test::writeAll(chosen, "Artist,Title\n"
                           "Barrington Levy,Teach The Youth: Barrington Levy & Friends At Joe "
                           "Gibbs 1980+85\n"
                           "Harmonia,Deluxe\n");
    QString box, importBefore, importAfter;
    answerSummaries({[&](ImportSummaryDialog* d) {
        // Left empty when the box is hidden, so the later comparison of its text also proves that
        // it was visible.
        box = d->shortenBox()->isVisible() ? d->shortenBox()->text() : QString();
        EXPECT_FALSE(d->shortenBox()->isChecked());
        importBefore = d->importButton()->text();
        // Space ticks the box, and the import button counts again at once: 1 album before, 2 with
        // the long title included.
        QTest::keyClick(d->shortenBox(), Qt::Key_Space);
        importAfter = d->importButton()->text();
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
    }});
    window->action("mnuImport")->trigger();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries[0].contains("1 album to add."));
    EXPECT_TRUE(summaries[0].contains("1 row has a value longer than its field (listed below)."))
        << summaries[0].toStdString();
    EXPECT_TRUE(details[0].startsWith("Line 2: Title accepts up to 40 characters; this one has "
                                      "63 (\"Teach"))
        << details[0].toStdString();
    EXPECT_EQ(box, "&Shorten 1 value that is longer than its field");
    EXPECT_EQ(importBefore, "&Import 1 Album");
    EXPECT_EQ(importAfter, "&Import 2 Albums");
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt,
              QStringLiteral("Imported 2 albums from \"%1\". 1 value was shortened to fit its "
                             "field.")
                  .arg(chosen));
    // The title of 63 characters is cut to the first 40, even in the middle of a word: "Friends"
    // ends as "Frien".
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Artist = 'Barrington Levy'"),
              "Teach The Youth: Barrington Levy & Frien");
}

// A file saved by a spreadsheet on Windows: the summary says what it is and reads it so on
// the user's word.
TEST_F(TransferCommandsTest, AWindows1252FileImportsAfterTheChoice) {
    chosen = dir.file("excel.csv");
    test::writeAll(chosen, "Artist;Title;Year\r\nBj\xF6rk;Vespertine;2001\r\n;;\r\n"
                           "Sigur R\xF3s;\xC1g\xE6tis byrjun;1999\r\n");
    bool offered = false;
    // Two answers, because choosing the encoding closes the first summary and brings up a second
    // for the file as read anew. Import is disabled in the first, and the second no longer offers
    // the choice.
    answerSummaries({[&](ImportSummaryDialog* d) {
                         offered = d->readAsWindows1252Button() != nullptr;
                         EXPECT_FALSE(d->importButton()->isEnabled());
                         if (offered) {
                             QTest::mouseClick(d->readAsWindows1252Button(), Qt::LeftButton);
                         }
                     },
                     [&](ImportSummaryDialog* d) {
                         EXPECT_EQ(d->readAsWindows1252Button(), nullptr);
                         QTest::mouseClick(d->importButton(), Qt::LeftButton);
                     }});
    window->action("mnuImport")->trigger();
    EXPECT_TRUE(offered);
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_TRUE(summaries[0].contains(QString::fromUtf8(
        "This file is not UTF-8; it reads as Windows-1252 (Western European) (line 2: "
        "\"Bj\xC3\xB6rk\").")))
        << summaries[0].toStdString();
    EXPECT_TRUE(summaries[1].contains("2 albums to add.\nRead as Windows-1252 (Western European)."))
        << summaries[1].toStdString();
    EXPECT_TRUE(summaries[1].contains("1 empty row will be skipped."));
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.endsWith("1 empty row skipped."))
        << services.boxes()[0].prompt.toStdString();
    // The text arrives in the database as proper Unicode: the byte F6 became ö, which is C3 B6 in
    // UTF-8.
    EXPECT_EQ(
        stored("SELECT group_concat(Artist || '/' || Title, '|') FROM Alblums WHERE "
               "Alblum_ID > 3"),
        QString::fromUtf8("Bj\xC3\xB6rk/Vespertine|Sigur R\xC3\xB3s/\xC3\x81g\xC3\xA6tis byrjun"));
}

// The export's own dialog: the file and the spreadsheet choice, by keyboard.
TEST_F(TransferCommandsTest, ExportDialogOffersToProtectFormulas) {
    test::execSql(path, "UPDATE Alblums SET Notes = '=1+1' WHERE Artist = 'Can'");
    // Without a chooser of the test's own the window shows its real ExportFileDialog, so the path
    // is entered there and not through chosen.
    window->setTransferFileChooser(nullptr);
    const QString target = dir.file("sheet.csv");
    bool seen = false;
    auto* poll = new QTimer(window.get());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        auto* dialog = qobject_cast<ExportFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        poll->stop();
        seen = true;
        EXPECT_EQ(dialog->spreadsheetBox()->text(),
                  "&Protect values that a spreadsheet would run as formulas");
        // Protection is off unless the user asks for it; the space key below turns it on.
        EXPECT_FALSE(dialog->forSpreadsheet());
        dialog->spreadsheetBox()->setFocus();
        QTest::keyClick(dialog->spreadsheetBox(), Qt::Key_Space);
        dialog->selectFile(target);
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                        Qt::Key_Return);
    });
    poll->start();
    window->action("mnuExport")->trigger();
    EXPECT_TRUE(seen);
    // The protected note gets an apostrophe in front, so =1+1 is written as '=1+1. The other
    // values are unchanged.
    EXPECT_TRUE(
        test::readAll(target).contains("\r\nCan,Tago Mago,United Artists,,,,1971,,'=1+1\r\n"))
        << test::readAll(target).toStdString();
}

// The help names the choices in the words the dialogs show them.
TEST(ImportSummaryDialogTest, TheHelpUsesTheDialogsWords) {
    QTextDocument help;
    help.setHtml(QString::fromUtf8(
        test::readAll(QDir(installFolder()).filePath(QStringLiteral("CW10.hlp")))));
    // Joins runs of spaces and line breaks into single spaces, so that a phrase is found wherever
    // the help text wraps.
    const QString text = help.toPlainText().simplified();
    ImportSummary s;
    s.file = QStringLiteral("a.csv");
    // The counts 7 and 3 are placeholders that shown() turns into the N used in the help. Neither
    // digit occurs in "Windows-1252", so that name passes through unchanged.
    s.accepted = 7;
    s.longRows = s.longRowsNew = 2;
    s.longValues = s.shortenedValues = 3;
    s.notUtf8 = true;
    ImportSummaryDialog dialog(s);
    ExportFileDialog exporting;
    const auto shown = [](QString words) {
        words.remove(QLatin1Char('&'));
        return words.replace(QStringLiteral("7"), QStringLiteral("N"))
            .replace(QStringLiteral("3"), QStringLiteral("N"));
    };
    for (const QString& words :
         {shown(dialog.importButton()->text()), shown(dialog.cancelButton()->text()),
          shown(dialog.shortenBox()->text()), shown(dialog.readAsWindows1252Button()->text()),
          shown(exporting.spreadsheetBox()->text()),
          QStringLiteral("This file is not UTF-8; it reads as Windows-1252 (Western European)")}) {
        EXPECT_TRUE(text.contains(words)) << words.toStdString();
        // This sentence is typed out above rather than read from a widget, so it is also compared
        // with the real headline; otherwise the help and the test could agree on words that the
        // dialog no longer uses.
        if (words.startsWith(QLatin1String("This file"))) {
            EXPECT_TRUE(ImportSummaryDialog::headline(s).contains(words));
        }
    }
}

TEST(ImportSummaryDialogTest, NothingToAddLeavesOnlyCancelAndListsTheFirstHundred) {
    ImportSummary s;
    s.file = QStringLiteral("a.csv");
    s.refused = 150;
    for (int i = 0; i < ImportSummary::kListedRefusals; ++i) {
        s.refusedRows.push_back(
            {i + 2, QStringLiteral("it has 3 fields where the first line has 2, and field 3 is "
                                   "not empty")});
    }
    ImportSummaryDialog dialog(s);
    EXPECT_FALSE(dialog.importButton()->isEnabled());
    // With Import disabled, Cancel is the default button, so Enter also has a button to act on.
    EXPECT_TRUE(dialog.cancelButton()->isDefault());
    const QStringList lines = dialog.details()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(),
              "Line 2: it has 3 fields where the first line has 2, and field 3 is not empty.");
    EXPECT_EQ(lines.last(), "... and 50 more rows.");
    EXPECT_EQ(ImportSummaryDialog::headline(s), "\"a.csv\": 0 albums to add.\n150 rows are refused "
                                                "and will not be imported.");
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A large count reads in the user's numbers, as the album list's count does.
TEST_F(TransferCommandsTest, TheExportsCountIsInTheUsersNumbers) {
    // Adds 1231 rows to the 3 from SetUp, 1234 in all, enough for the count to need a group
    // separator.
    test::execSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 1231) INSERT INTO Alblums (Artist) SELECT 'Can' FROM n");
    chosen = dir.file("out.csv");
    window->action("mnuExport")->trigger();
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt,
              QStringLiteral("Exported 1,234 albums to \"%1\".").arg(chosen));
}

} // namespace
} // namespace cw
