/*
 * Runs the menu's Cut, Copy and Paste on the window's boxes and checks three places: the box's
 * text, the system clipboard and, where it matters, the stored record. The tests start on the
 * first of two records. The commands take no target and work on whatever has the focus, so a box
 * is focused before an action is triggered. The clipboard is shared by the whole process, so what
 * an earlier test left there must not be relied on.
 */
#include "window_fixture.h"

#include "services/limited_text_edit.h"

#include <QClipboard>

using namespace cw;
using cw::test::WindowFixture;

namespace {

// The first row gets Alblum_ID 1, which the queries below read; the second gives F2 a record to
// move to.
const QStringList kTwo{
    "'Nick Drake', 'Pink Moon', 'Island', 'Vinyl', 'Folk', '$30', 1972, NULL, 'Mint'",
    "'Björk', 'Post', 'One Little Indian', 'Compact Disc', 'Dance', '$12', 1995, NULL, NULL",
};

class ClipboardCommandsTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue(kTwo);
        startWindow();
    }
    QClipboard* clipboard() const { return QApplication::clipboard(); }
    void select(QLineEdit* box, int start, int length) {
        box->setFocus();
        box->setSelection(start, length);
    }
};

TEST_F(ClipboardCommandsTest, CopyPutsTheSelectionOrTheEmptyText) {
    select(field(1), 0, 4);
    window->action("mnuCopy")->trigger();
    EXPECT_EQ(clipboard()->text(), "Nick");
    EXPECT_EQ(text(1), "Nick Drake");

    // "Nick" is still on the clipboard here, so the empty text below shows that Copy overwrote it.
    field(1)->deselect();
    window->action("mnuCopy")->trigger();
    EXPECT_EQ(clipboard()->text(), "");
}

TEST_F(ClipboardCommandsTest, CutMovesTheSelectionOrOnlyEmptiesTheClipboard) {
    // Six characters from index 4 of "Nick Drake" are " Drake", with its leading space.
    select(field(1), 4, 6);
    window->action("mnuCut")->trigger();
    EXPECT_EQ(clipboard()->text(), " Drake");
    EXPECT_EQ(text(1), "Nick");

    clipboard()->setText("kept?");
    field(1)->deselect();
    window->action("mnuCut")->trigger();
    EXPECT_EQ(clipboard()->text(), "");
    EXPECT_EQ(text(1), "Nick");
}

TEST_F(ClipboardCommandsTest, PasteAtTheCaretOverASelectionAndFromAnEmptyClipboard) {
    clipboard()->setText("Mr ");
    field(1)->setFocus();
    field(1)->setCursorPosition(0);
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(text(1), "Mr Nick Drake");

    clipboard()->setText("N.");
    // Characters 3 to 6 of "Mr Nick Drake" are "Nick", which the paste replaces by "N.".
    select(field(1), 3, 4);
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(text(1), "Mr N. Drake");

    // Pasting nothing still removes the selection: "Mr " goes and "N. Drake" stays.
    clipboard()->clear();
    select(field(1), 0, 3);
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(text(1), "N. Drake");
}

TEST_F(ClipboardCommandsTest, PasteKeepsToTheFieldsInputLimit) {
    clipboard()->setText(QString(10240, QLatin1Char('x')));
    // Emptied first, so that the paste has the box's whole limit to fill.
    type(field(1), "");
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(text(1), QString(40, QLatin1Char('x')));

    type(window->notesField(), "");
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(window->notesField()->text(), QString(255, QLatin1Char('x')));
}

TEST_F(ClipboardCommandsTest, CutInOneFieldAndPasteInAnotherStoresBoth) {
    select(field(2), 0, 4);
    window->action("mnuCut")->trigger();
    field(3)->setFocus();
    // Puts the caret after "Island" with nothing selected, so the paste appends.
    field(3)->end(false);
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(text(2), " Moon");
    EXPECT_EQ(text(3), "IslandPink");
    // Moving to the next record writes this one back; until then both edits are just on screen.
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT Title || '|' || Label FROM Alblums WHERE Alblum_ID = 1"),
              " Moon|IslandPink");
}

TEST_F(ClipboardCommandsTest, WorksOnAComboBoxsEditField) {
    QComboBox* combo = window->cboMedium();
    combo->setFocus();
    // The selection belongs to the combo box's inner line edit, though the focus was given to the
    // combo box.
    combo->lineEdit()->setSelection(0, 3);
    window->action("mnuCut")->trigger();
    EXPECT_EQ(clipboard()->text(), "Vin");
    EXPECT_EQ(combo->currentText(), "yl");
    clipboard()->setText("Vinyl LP");
    combo->lineEdit()->selectAll();
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(combo->currentText(), "Vinyl LP");
    key(Qt::Key_F2);
    EXPECT_EQ(stored("SELECT MediaType FROM Alblums WHERE Alblum_ID = 1"), "Vinyl LP");
}

TEST_F(ClipboardCommandsTest, ShortcutsRunTheMenuCommandsInsideATextBox) {
    clipboard()->setText("before");
    field(1)->setFocus();
    field(1)->deselect();
    key(Qt::Key_C, Qt::ControlModifier); // the menu's Copy, so nothing selected empties it
    EXPECT_EQ(clipboard()->text(), "");

    select(field(1), 0, 4);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text(1), " Drake");
    field(1)->setCursorPosition(0);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(1), "Nick Drake");
}

TEST_F(ClipboardCommandsTest, WithoutAFieldInFocusNothingHappens) {
    // A focused box with no selection would empty the clipboard, so text left untouched tells the
    // two cases apart.
    clipboard()->setText("untouched");
    window->setFocus();
    window->clientArea()->setFocus();
    ASSERT_FALSE(services.hasSelectedText());
    window->action("mnuCopy")->trigger();
    window->action("mnuCut")->trigger();
    window->action("mnuPaste")->trigger();
    EXPECT_EQ(clipboard()->text(), "untouched");
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(text(1), "Nick Drake");
}

} // namespace
