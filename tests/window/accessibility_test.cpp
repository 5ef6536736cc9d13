// What a screen reader is told: each field by its caption whatever it holds, the status bar's
// panels by what they show.
#include "main_window/clock_status_bar.h"
#include "window/window_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>

using namespace cw;
using cw::test::WindowFixture;

namespace {

class AccessibilityTest : public WindowFixture {
protected:
    // The catalogue must exist before the window starts. The values run artist, title, label,
    // media type, music type, so "Vinyl" belongs to cboMedium and "Jazz" to cboMusicType. The
    // caption check stops the test early if the record is not on show.
    void SetUp() override {
        makeCatalogue({"'Miles Davis', 'Kind of Blue', 'Columbia', 'Vinyl', 'Jazz', NULL, NULL, "
                       "NULL, NULL"});
        startWindow();
        ASSERT_EQ(caption(), "Record: 1");
    }
};

TEST_F(AccessibilityTest, CombosAreNamedByTheirCaptionOnceARecordIsShown) {
    struct Case {
        QComboBox* combo;
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{window->cboMusicType(), "Music Type", "Jazz"},
                          Case{window->cboMedium(), "Media Type", "Vinyl"}}) {
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(c.combo);
        // An assertion that ends the test, because the pointer is used right after it.
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->role(), QAccessible::ComboBox);
        EXPECT_EQ(combo->text(QAccessible::Name), c.name);
        EXPECT_EQ(combo->text(QAccessible::Value), c.value);
        // The reader reads the edit field, which stands for the focused combo box.
        QAccessibleInterface* field = combo->focusChild();
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->text(QAccessible::Name), c.name);
        EXPECT_EQ(field->text(QAccessible::Value), c.value);
        // Child 0 is the drop-down list and child 1 the edit field. The index, the count and the
        // object behind child 0 are checked together, so that walking down from the box and asking
        // a child for its place agree.
        EXPECT_EQ(combo->childCount(), 2);
        EXPECT_EQ(combo->indexOfChild(field), 1);
        ASSERT_NE(combo->child(0), nullptr);
        EXPECT_EQ(combo->child(0)->object(), static_cast<QObject*>(c.combo->view()));
    }
    // A value typed or picked later does not rename the box.
    type(window->cboMusicType(), "Folk");
    // The name must still be the caption while the field already holds "Folk".
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(window->cboMusicType())->text(QAccessible::Name),
        "Music Type");
    key(Qt::Key_F2);
    key(Qt::Key_F3);
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(window->cboMusicType())->text(QAccessible::Value),
        "Folk");
}

TEST_F(AccessibilityTest, TheStatusBarPanelsAreNamedTimeAndDate) {
    // The cast gives null if the window's status bar is of another class, and the panels could not
    // be reached then.
    auto* bar = qobject_cast<ClockStatusBar*>(window->StatusBar1());
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* time = QAccessible::queryAccessibleInterface(bar->timePanel());
    QAccessibleInterface* date = QAccessible::queryAccessibleInterface(bar->datePanel());
    EXPECT_EQ(time->text(QAccessible::Name), "Time");
    EXPECT_EQ(date->text(QAccessible::Name), "Date");
    // The clock's text keeps changing, so it is only required to be there, while the names above
    // are fixed.
    EXPECT_FALSE(bar->timePanel()->text().isEmpty());
}

} // namespace
