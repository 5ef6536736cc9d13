// What the window does to values it did not change: nothing. Catalogues written by the plain
// sqlite3 API, as another tool would write them, with every kind of text, type and length.
#include "window_fixture.h"

#include "find/frm_find.h"

#include <QClipboard>
#include <QRadioButton>
#include <QSignalSpy>
#include <sqlite3.h>

using namespace cw;
using cw::test::WindowFixture;

namespace {

// Each row's every column as its type and its bytes, read as another tool reads them.
QStringList rowBytes(const QString& path) {
    QByteArray sql = "SELECT Alblum_ID";
    for (const FieldDef& f : kFields) {
        sql += QByteArray(" || '|' || typeof(") + f.name + ") || ':' || hex(" + f.name + ")";
    }
    sql += " FROM Alblums ORDER BY Alblum_ID";
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// A text of n copies of a character, in SQL.
QString repeated(int n, const char* character) {
    return QStringLiteral("replace(hex(zeroblob(%1)), '00', '%2')").arg(n).arg(character);
}

// Rows for (Artist, Title, Label, MediaType, MusicType, Value, YearRecorded, DatePurchased,
// Notes), each as another tool may leave it: the declared sizes and types are the engine's
// checks, which such a tool can switch off.
QStringList nastyRows() {
    const QString nbsp = "char(160)";
    return {
        // Line breaks of every kind in Notes, and no-break spaces.
        "'Sigur' || char(160) || 'Rós', 'Ágætis byrjun', 'Smekkleysa', 'Vinyl', 'Post-rock', "
        "'$30', 1999, '1999-06-12', 'line one' || char(13, 10) || 'line two' || char(13, 10)",
        "'Lone CR', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'a' || char(13) || 'b' || char(13)",
        "'Separators', 'a' || char(8232) || 'b', 'c' || char(8233) || 'd', NULL, NULL, NULL, "
        "NULL, NULL, 'x' || char(8232) || 'y' || char(8233) || 'z' || " +
            nbsp + " || char(10) || char(9) || 'tab'",
        // Controls another tool stored, and text that is not valid UTF-8.
        "'Lab' || char(0) || 'el', CAST(X'C0AF41' AS TEXT), char(1, 27, 127), NULL, NULL, "
        "NULL, NULL, NULL, 'nul' || char(0) || 'in notes'",
        // Values of other types: blobs, whole and real numbers, text where numbers belong.
        "X'414243', 42, 3.5, X'00FF', 7, 12.5, '1996abc', 19961216, X'00FF41'",
        "'Dates', NULL, NULL, NULL, NULL, NULL, 1996.0, '1996-2-3', NULL",
        "'Real year', NULL, NULL, NULL, NULL, NULL, 1996.5, 'yesterday', ''",
        // Any script, combining marks, joiners, direction marks, blanks at either end.
        "'فيروز', '坂本龍一 戦場のメリークリスマス', 'e' || char(769) || ' ' || char(8207), "
        "'Пластинка', 'שירה', '€12', -32768, '2000-02-29', "
        "'👨‍👩‍👧 ' || char(55357) || ' family'",
        "'  spaced  ', '', ' ', NULL, NULL, NULL, 32767, NULL, char(10) || 'lead and trail' || "
        "char(10)",
        // Longer than any box shows.
        repeated(40000, "é") + ", " + repeated(33000, "t") + ", NULL, " + repeated(5000, "m") +
            ", NULL, NULL, NULL, NULL, " + repeated(1 << 20, "n"),
        "'Long notes', NULL, NULL, NULL, NULL, NULL, NULL, NULL, " + repeated(300, "w"),
    };
}

class StoredValuesTest : public WindowFixture {
protected:
    void makeNastyCatalogue() {
        createCatalogueFile(path);
        for (const QString& row : nastyRows()) {
            const QByteArray sql =
                "PRAGMA ignore_check_constraints = ON; INSERT INTO Alblums (Artist, Title, "
                "Label, MediaType, MusicType, Value, YearRecorded, DatePurchased, Notes) VALUES "
                "(" +
                row.toUtf8() + ")";
            test::execSql(path, sql.constData());
        }
    }

    void find(QRadioButton* (frmFind::*by)() const, const QString& term) {
        window->action("mnuFindRecord")->trigger();
        frmFind* dialog = window->findDialog();
        ASSERT_NE(dialog, nullptr);
        (dialog->*by)()->setChecked(true);
        dialog->txtSearch()->setText(term);
        dialog->btnFind_Click();
        QApplication::setActiveWindow(window.get());
        window->txtFields(1)->setFocus();
    }
};

TEST_F(StoredValuesTest, PagingFindAndExitKeepEveryValueByteForByte) {
    makeNastyCatalogue();
    const QStringList before = rowBytes(path);
    ASSERT_EQ(before.size(), nastyRows().size());
    startWindow();
    const int rows = int(before.size());
    for (int i = 0; i < rows; ++i) {
        key(Qt::Key_F2);
    }
    key(Qt::Key_F6);
    for (int i = 0; i < rows; ++i) {
        key(Qt::Key_F3);
    }
    key(Qt::Key_F5);
    find(&frmFind::rbtArtist, QStringLiteral("lone cr"));
    EXPECT_EQ(caption(), "Record: 2");
    find(&frmFind::rbtArtist, QStringLiteral("Long notes"));
    find(&frmFind::rbtAlbum, QStringLiteral("42"));
    key(Qt::Key_N, Qt::ControlModifier); // a new record left untouched is not stored
    key(Qt::Key_F6);
    key(Qt::Key_F3);
    QSignalSpy end(window.get(), &frmDataEnt::endProgram);
    window->action("mnuExit")->trigger();
    EXPECT_EQ(end.count(), 1);
    for (const auto& box : services.boxes()) {
        ADD_FAILURE() << "message: " << box.prompt.toStdString();
    }
    window.reset();
    EXPECT_EQ(rowBytes(path), before);
}

// An edit writes the fields the user changed, and only those: a blob stays a blob, a number
// stays a number, in the same record.
TEST_F(StoredValuesTest, AnEditLeavesTheOtherFieldsOfTheRecordAsTheyWere) {
    makeNastyCatalogue();
    const QStringList before = rowBytes(path);
    startWindow();
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_F2);
    }
    ASSERT_EQ(caption(), "Record: 5");
    type(field(3), QStringLiteral("Edited label"));
    key(Qt::Key_F2);
    window.reset();
    const QStringList after = rowBytes(path);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        if (i != 4) {
            EXPECT_EQ(after[i], before[i]) << "row " << i + 1;
            continue;
        }
        QStringList want = before[i].split('|');
        want[fieldIndex(Field::Label) + 1] =
            QStringLiteral("text:") +
            QString::fromLatin1(QByteArray("Edited label").toHex()).toUpper();
        EXPECT_EQ(after[i], want.join('|'));
    }
}

// What the user types into Notes is stored as typed: a no-break space stays one, Enter and
// Shift+Enter break the line, and a new line break is written as the stored text writes its
// own; the characters the edit did not touch keep theirs.
TEST_F(StoredValuesTest, NotesStoresWhatIsTypedAndKeepsWhatIsNot) {
    makeCatalogue({
        "'Typed', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "'CRLF', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'one' || char(13, 10) || 'two'",
        "'Kept', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "'x' || char(8232) || 'y' || char(160) || char(13) || char(10) || 'z' || char(8233) || 'w'",
        "'CR', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'mac' || char(13) || 'style'",
    });
    startWindow();
    const QString nbsp(QChar(0x00A0));
    LimitedTextEdit* notes = window->notesField();
    const auto typeText = [&](const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, notes, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    const auto toEnd = [&] {
        notes->setFocus();
        notes->moveCursor(QTextCursor::End);
    };

    toEnd();
    typeText(QStringLiteral("a") + nbsp + QStringLiteral("b"));
    QTest::keyClick(notes, Qt::Key_Return);
    typeText(QStringLiteral("c"));
    QTest::keyClick(notes, Qt::Key_Return, Qt::ShiftModifier);
    typeText(QStringLiteral("d"));
    type(field(2), QStringLiteral("Title") + nbsp + QStringLiteral("typed"));
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Notes FROM Alblums WHERE Alblum_ID = 1"),
              QStringLiteral("a") + nbsp + QStringLiteral("b\nc\nd"));
    EXPECT_EQ(stored("SELECT Title FROM Alblums WHERE Alblum_ID = 1"),
              QStringLiteral("Title") + nbsp + QStringLiteral("typed"));

    toEnd();
    QTest::keyClick(notes, Qt::Key_Return);
    typeText(QStringLiteral("three"));
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Notes FROM Alblums WHERE Alblum_ID = 2"),
              QStringLiteral("one\r\ntwo\r\nthree"));

    toEnd();
    typeText(QStringLiteral("!"));
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT hex(Notes) FROM Alblums WHERE Alblum_ID = 3"),
              QString::fromLatin1(
                  QStringLiteral("x\u2028y\u00A0\r\nz\u2029w!").toUtf8().toHex().toUpper()));

    // An edit in the middle: the line breaks either side stay as they were.
    notes->setFocus();
    notes->moveCursor(QTextCursor::Start);
    notes->moveCursor(QTextCursor::EndOfBlock);
    typeText(QStringLiteral("-os"));
    QTest::keyClick(notes, Qt::Key_Return);
    typeText(QStringLiteral("9"));
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Notes FROM Alblums WHERE Alblum_ID = 4"),
              QStringLiteral("mac-os\r9\rstyle"));
}

// A value longer than its box shows is shown cut, with a mark, and read-only: moving, Find
// and Exit leave it as it is. Delete clears it, and then the box takes what the user types.
TEST_F(StoredValuesTest, AValueTooLongToShowIsCutWithAMarkAndKeptUntilCleared) {
    makeNastyCatalogue();
    const QStringList before = rowBytes(path);
    startWindow();
    window->txtFields(1)->setFocus();
    find(&frmFind::rbtArtist, QStringLiteral("Long notes"));
    key(Qt::Key_F3);
    ASSERT_EQ(caption(), "Record: 10");
    const QString mark(QChar(0x2026));
    struct Shown {
        QWidget* box;
        QString text;
        Field field;
    };
    const Shown cut[] = {
        {field(1), QString(RecordBinding::kShownCharacters, QChar(0xE9)) + mark, Field::Artist},
        {field(2), QString(RecordBinding::kShownCharacters, QLatin1Char('t')) + mark, Field::Title},
        {window->cboMedium(), QString(RecordBinding::kShownCharacters, QLatin1Char('m')) + mark,
         Field::MediaType},
        {window->notesField(), QString(RecordBinding::kShownCharacters, QLatin1Char('n')) + mark,
         Field::Notes},
    };
    for (const Shown& s : cut) {
        SCOPED_TRACE(fieldIndex(s.field));
        EXPECT_TRUE(window->Data1()->isShownCut(s.field));
        QString shown;
        if (auto* line = qobject_cast<QLineEdit*>(s.box)) {
            shown = line->text();
            EXPECT_TRUE(line->isReadOnly());
        } else if (auto* combo = qobject_cast<QComboBox*>(s.box)) {
            shown = combo->currentText();
            EXPECT_TRUE(combo->lineEdit()->isReadOnly());
        } else {
            shown = window->notesField()->text();
            EXPECT_TRUE(window->notesField()->isReadOnly());
        }
        EXPECT_EQ(shown, s.text);
        EXPECT_TRUE(s.box->toolTip().contains(QStringLiteral("4,096")))
            << s.box->toolTip().toStdString();
    }
    EXPECT_FALSE(field(3)->isReadOnly()); // the other boxes take input as ever
    // Typing into a cut box changes nothing; moving away and back shows it again.
    QTest::keyClicks(field(1), QStringLiteral("xyz"));
    key(Qt::Key_F2);
    EXPECT_EQ(caption(), "Record: 11");
    EXPECT_FALSE(window->Data1()->isShownCut(Field::Artist));
    EXPECT_TRUE(field(1)->toolTip().isEmpty());
    key(Qt::Key_F3);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(rowBytes(path), before);

    // Delete clears the box; what is typed then is stored.
    field(1)->setFocus();
    QTest::keyClick(field(1), Qt::Key_Delete);
    EXPECT_FALSE(field(1)->isReadOnly());
    EXPECT_TRUE(text(1).isEmpty());
    QTest::keyClicks(field(1), QStringLiteral("Short"));
    window->notesField()->setFocus();
    QTest::keyClick(window->notesField(), Qt::Key_Backspace);
    EXPECT_FALSE(window->notesField()->isReadOnly());
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(stored("SELECT Artist FROM Alblums WHERE Alblum_ID = 10"), "Short");
    EXPECT_EQ(stored("SELECT Notes FROM Alblums WHERE Alblum_ID = 10"), "<null>");
    EXPECT_EQ(stored("SELECT length(Title) FROM Alblums WHERE Alblum_ID = 10"), "33000");
}

// A paste brings no control characters into a field: other tools would show the value cut
// at a NUL. Notes keeps tab and line breaks; a one-line box makes them blanks.
TEST_F(StoredValuesTest, APasteDropsControlCharacters) {
    makeCatalogue({"'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"});
    startWindow();
    const QString pasted = QStringLiteral("a") + QChar(0) +
                           QStringLiteral("b\x01"
                                          "c\td\r\ne\x7f") +
                           QChar(0x9B) + QStringLiteral("f");
    struct Case {
        std::function<QWidget*(frmDataEnt&)> box;
        const char* column;
        QString clipboard;
        QString stored;
    };
    const Case cases[] = {
        {[](frmDataEnt& w) { return w.txtFields(2); }, "Title", pasted, "abc d ef"},
        {[](frmDataEnt& w) { return w.cboMusicType(); }, "MusicType", pasted, "abc d ef"},
        {[](frmDataEnt& w) { return w.txtFields(7); }, "YearRecorded",
         QStringLiteral("19") + QChar(0) + QStringLiteral("96"), "1996"},
        {[](frmDataEnt& w) { return w.txtFields(9); }, "Notes", pasted, "abc\td\nef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        QApplication::clipboard()->setText(c.clipboard);
        QWidget* box = c.box(*window);
        box->setFocus();
        window->action("mnuPaste")->trigger();
    }
    // Qt's own paste and a drop take the same way in.
    QApplication::clipboard()->setText(pasted);
    field(3)->setFocus();
    field(3)->paste();
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    for (const Case& c : cases) {
        EXPECT_EQ(stored((QByteArray("SELECT ") + c.column + " FROM Alblums").constData()),
                  c.stored)
            << c.column;
    }
    EXPECT_EQ(stored("SELECT Label FROM Alblums"), "abc d ef");
}

} // namespace
