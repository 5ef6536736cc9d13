// Showing a record's value leaves a box as a fresh setText would, but with the caret at the
// start (a long value shows its beginning), even when the box already holds the same text:
// what the user typed, selected or moved before is gone.
#include "services/character_limit.h"
#include "services/limited_text_edit.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace cw {
namespace {

struct BoxHistory {
    const char* name;
    std::function<void(QWidget&)> before; // what happened to the box before the same value
};

// GoogleTest finds this by its name and the argument's type and prints the history's name when a
// case fails; without it the struct would be shown as raw bytes.
void PrintTo(const BoxHistory& h, std::ostream* out) {
    *out << h.name;
}

const QString kValue = QStringLiteral("Blue Note");

class StoredText : public ::testing::TestWithParam<BoxHistory> {};

// The first setStoredText only sets the scene; the second, with the same text, is the one under
// test. A setter that returned early because the text had not changed would leave the old caret,
// selection or undo steps and fail here.
TEST_P(StoredText, OneLineBoxEndsAsSetTextLeavesItButAtItsStart) {
    QLineEdit edit;
    // The validator is a child of the edit, which deletes it.
    edit.setValidator(new CharacterLimit(40, &edit));
    CharacterLimit::setStoredText(edit, kValue);
    GetParam().before(edit);
    CharacterLimit::setStoredText(edit, kValue);
    EXPECT_EQ(edit.text(), kValue);
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_FALSE(edit.hasSelectedText());
    // Equal text is not enough: after "typed and typed back" the box reads "Blue Note" again but
    // still has typing to undo.
    EXPECT_FALSE(edit.isUndoAvailable());
}

TEST_P(StoredText, NotesBoxEndsAsSetPlainTextLeavesIt) {
    LimitedTextEdit box;
    box.setStoredText(kValue);
    GetParam().before(box);
    box.setStoredText(kValue);
    EXPECT_EQ(box.text(), kValue);
    EXPECT_EQ(box.textCursor().position(), 0);
    EXPECT_FALSE(box.textCursor().hasSelection());
    EXPECT_FALSE(box.document()->isUndoAvailable());
}

// Each history must leave the text equal to kValue, otherwise the second store would no longer be
// the case of a box that already holds the same text.
INSTANTIATE_TEST_SUITE_P(Histories, StoredText,
                         ::testing::Values(BoxHistory{"untouched",
                                                      [](QWidget&) {
                                                      }},
                                           BoxHistory{"typed and typed back",
                                                      [](QWidget& w) {
                                                          // End takes the caret from the start to behind the
                                                          // last letter, so the x is appended and Backspace
                                                          // removes just that x.
                                                          QTest::keyClick(&w, Qt::Key_End);
                                                          QTest::keyClick(&w, Qt::Key_X);
                                                          QTest::keyClick(&w, Qt::Key_Backspace);
                                                      }},
                                           BoxHistory{"caret moved",
                                                      [](QWidget& w) {
                                                          QTest::keyClick(&w, Qt::Key_End);
                                                      }},
                                           BoxHistory{"caret moved home",
                                                      [](QWidget& w) {
                                                          // End comes first so that Home has somewhere to move
                                                          // from; the caret finishes at 0, where the store
                                                          // wants it anyway.
                                                          QTest::keyClick(&w, Qt::Key_End);
                                                          QTest::keyClick(&w, Qt::Key_Home);
                                                      }},
                                           BoxHistory{"all selected",
                                                      [](QWidget& w) {
                                                          QTest::keyClick(&w, Qt::Key_A,
                                                                          Qt::ControlModifier);
                                                      }}),
                         [](const ::testing::TestParamInfo<BoxHistory>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must differ: "caret moved home" becomes
                             // "caretmovedhome".
                             QString name = QString::fromUtf8(info.param.name);
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

} // namespace
} // namespace cw
