/*
 * Puts text from several scripts, and characters outside the BMP, into the data entry boxes and
 * checks that it comes back unchanged from the file and on screen. The catalogue holds a single
 * row, so the queries need no WHERE clause. Text enters through put in one piece, and a key press
 * that leaves the record then stores it. The second test uses the same path to check how length
 * limits are counted.
 */
#include "window_fixture.h"

using namespace cw;
using cw::test::WindowFixture;

namespace {

class UnicodeFieldsTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue({"'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"});
        startWindow();
    }
    // Puts text into a box as a paste would, replacing what it held.
    void put(QWidget* box, const QString& text) {
        box->setFocus();
        // Inserting over a full selection takes the path of an edit, so the box applies its own
        // length limit. Callers pass a combo box, a line edit or the notes box.
        if (auto* combo = qobject_cast<QComboBox*>(box)) {
            combo->lineEdit()->selectAll();
            combo->lineEdit()->insert(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
            line->selectAll();
            line->insert(text);
        } else {
            auto* notes = qobject_cast<LimitedTextEdit*>(box);
            notes->selectAll();
            notes->insertLimited(text);
        }
    }
};

TEST_F(UnicodeFieldsTest, EveryTextFieldRoundTripsAnyScript) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB8"); // guitar, outside the BMP
    struct Case {
        std::function<QWidget*(frmDataEnt&)> box;
        const char* column;
        QString text;
    };
    // The checks at the end use positions 0 (Artist) and 6 (Notes), so keep those two in place.
    const Case cases[] = {
        {[](frmDataEnt& w) { return w.txtFields(1); }, "Artist", "Sigur Rós " + emoji},
        {[](frmDataEnt& w) { return w.txtFields(2); }, "Title",
         QString::fromUtf8("坂本龍一 戦場のメリークリスマス")},
        {[](frmDataEnt& w) { return w.txtFields(3); }, "Label", QString::fromUtf8("فيروز ريكوردز")},
        {[](frmDataEnt& w) { return w.cboMedium(); }, "MediaType", QString::fromUtf8("Пластинка")},
        {[](frmDataEnt& w) { return w.cboMusicType(); }, "MusicType",
         QString::fromUtf8("שירה עברית")},
        {[](frmDataEnt& w) { return w.txtFields(6); }, "Value", QString::fromUtf8("€12 ") + emoji},
        {[](frmDataEnt& w) { return w.txtFields(9); }, "Notes",
         QString::fromUtf8("Ünïcödé\nzweite Zeile ") + emoji},
    };
    for (const Case& c : cases) {
        put(c.box(*window), c.text);
    }
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    for (const Case& c : cases) {
        const QByteArray sql = QByteArray("SELECT ") + c.column + " FROM Alblums";
        EXPECT_EQ(stored(sql.constData()), c.text) << c.column;
    }
    // Brings the record back on screen, so the boxes are compared after a reload.
    key(Qt::Key_F5);
    EXPECT_EQ(text(1), cases[0].text);
    EXPECT_EQ(window->notesField()->text(), cases[6].text);
}

TEST_F(UnicodeFieldsTest, LimitsCountCharactersNotCodeUnits) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString forty;
    for (int i = 0; i < 40; ++i) {
        forty += emoji;
    }
    // Each emoji takes two UTF-16 units, so the 40 kept are 80 units long; a limit counted in
    // units would stop at 20.
    put(field(1), forty + emoji + emoji);
    EXPECT_EQ(text(1), forty); // 40 emoji go in, the rest does not
    // Seven letters and one emoji make 8 characters but 9 units. The second emoji would be the
    // ninth character and is dropped whole.
    put(field(6), QString(7, QLatin1Char('a')) + emoji + emoji);
    EXPECT_EQ(text(6), QString(7, QLatin1Char('a')) + emoji);
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    // SQLite's length counts characters for text, so it gives 40, not 80.
    EXPECT_EQ(stored("SELECT length(Artist) FROM Alblums"), "40");
}

} // namespace
