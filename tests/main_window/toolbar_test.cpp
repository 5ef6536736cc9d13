/*
 * Checks the toolbar on a real main window whose click handler is replaced by one that records
 * keys. One table of expected positions drives the tests for order, tooltips and clicks, so a
 * change to the toolbar is mirrored there first. Further tests cover geometry, focus and releases
 * off a button. The key lookup and the image list are tested at the end without a window.
 */
#include "main_window/frm_data_ent.h"
#include "main_window/image_list.h"
#include "main_window/toolbar_buttons.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace cw {
namespace {

// The real window; it keeps the keys its toolbar delivers instead of running the commands.
class KeyRecordingWindow : public frmDataEnt {
public:
    using frmDataEnt::frmDataEnt;
    // Takes the place of the window's own handler, so a click reaches this list and no command
    // runs.
    void Toolbar1_ButtonClick(const QString& key) override { keys.append(key); }
    // Keys in order of delivery; never cleared, so a test sees all that its clicks have produced
    // so far.
    QStringList keys;
};

struct Position {
    const char* key; // null: the separator
    int picture;
    const char* toolTip;
};

// Entry i describes position i + 1, because the helpers below count from 1: entry 7 is the
// separator at position 8, entry 8 is Help at position 9.
const Position kExpected[] = {
    {"Print", 4, "Print Record"},
    {"Create", 10, "Create New Record"},
    {"Previous", 6, "Goto Prev Record"},
    {"Next", 5, "Goto Next Record"},
    {"First Record", 7, "Goto First Record"},
    {"Last Record", 8, "Goto Last Record"},
    {"Delete", 1, "Delete Current Record"},
    {nullptr, 0, nullptr},
    {"Help", 14, "Help"},
};

// Fixes both size and pixel format, so that comparing two results compares their pixels and not
// the way each icon happens to be stored.
QImage rendered(const QIcon& icon) {
    return icon.pixmap(QSize(24, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ToolbarTest : public ::testing::Test {
protected:
    // The tests read geometry and send mouse events, which need a window that is laid out and on
    // screen. A failed wait ends the test before its body runs.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Separators are actions too, so they take up a position in this list.
    QList<QAction*> positions() const { return window.Toolbar1()->actions(); }
    // Position counted from 1, as on the toolbar.
    QWidget* widgetAt(int position) const {
        // Position must lie between 1 and the number of actions, since at() does not accept an
        // index outside the list.
        return window.Toolbar1()->widgetForAction(positions().at(position - 1));
    }
    QToolButton* button(int position) const {
        // Null for the separator, whose widget is no QToolButton; the order test relies on this.
        return qobject_cast<QToolButton*>(widgetAt(position));
    }

    test::TempCurrentDir dir;
    RecordingWindowServices services;
    // Declared last because it is built from the two members above; it is also destroyed first,
    // while they still exist.
    KeyRecordingWindow window{services, dir.file(QStringLiteral("Cratewise Data.cwf"))};
};

TEST_F(ToolbarTest, FillsTheTopBandAndCannotBeMoved) {
    QToolBar* bar = window.Toolbar1();
    EXPECT_EQ(bar->objectName(), "Toolbar1");
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 623, 32));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
}

TEST_F(ToolbarTest, PositionsCarryKeysPicturesAndTooltipsInOrder) {
    const QList<QAction*> actions = positions();
    // Fatal on a mismatch, because the loop uses the action's index to read the table.
    ASSERT_EQ(actions.size(), qsizetype(std::size(kExpected)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Position& want = kExpected[i];
        const QAction& action = *actions.at(i);
        if (want.key == nullptr) {
            EXPECT_TRUE(action.isSeparator());
            EXPECT_EQ(toolbarKey(action), QString());
            EXPECT_EQ(button(i + 1), nullptr);
            continue;
        }
        EXPECT_FALSE(action.isSeparator());
        EXPECT_EQ(toolbarKey(action), QLatin1String(want.key));
        EXPECT_EQ(action.toolTip(), QLatin1String(want.toolTip));
        EXPECT_EQ(toolbarPicture(action), want.picture);

        QToolButton* b = button(i + 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), QSize(31, 28));
        EXPECT_EQ(b->iconSize(), QSize(24, 22));
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(b->toolTip(), QLatin1String(want.toolTip));
        // The button shows that very picture of the list.
        EXPECT_EQ(rendered(b->icon()), rendered(ImageList1().picture(want.picture)));
    }
}

TEST_F(ToolbarTest, ButtonsStandInOneRowFromTheLeftWithAGapBeforeHelp) {
    // One less than the smallest valid left edge, so a first button at x = 0 still passes the
    // strict comparison.
    int previousRight = -1;
    for (int position = 1; position <= 9; ++position) {
        SCOPED_TRACE(position);
        const QRect r = widgetAt(position)->geometry();
        EXPECT_GT(r.left(), previousRight);
        EXPECT_TRUE(window.Toolbar1()->rect().contains(r));
        // The separator at position 8 need not share the buttons' centre line; it is held only to
        // the left-to-right order and to the bar's area.
        if (position != 8) {
            EXPECT_EQ(r.center().y(), button(1)->geometry().center().y());
        }
        previousRight = r.right();
    }
    EXPECT_LE(button(1)->x(), 4);
    // QRect::right() is the last pixel inside the button, hence the extra - 1. If Delete covers x
    // 190 to 220 and Help starts at 229, the gap is 229 - 220 - 1 = 8 free pixels.
    const int gap = button(9)->x() - button(7)->geometry().right() - 1;
    EXPECT_GE(gap, 4);
    EXPECT_LE(gap, 16);
}

TEST_F(ToolbarTest, ClickOnEachButtonDeliversItsKey) {
    QStringList expected;
    for (int position = 1; position <= 9; ++position) {
        if (kExpected[position - 1].key == nullptr) {
            continue;
        }
        QTest::mouseClick(button(position), Qt::LeftButton);
        expected.append(QLatin1String(kExpected[position - 1].key));
        // Compares the whole history after each click, so a key delivered twice shows up at once,
        // as does a wrong one.
        EXPECT_EQ(window.keys, expected);
    }
}

TEST_F(ToolbarTest, PressWithReleaseOffTheButtonDeliversNothing) {
    QToolButton* print = button(1);
    QTest::mousePress(print, Qt::LeftButton, {}, print->rect().center());
    // The release goes to the button that took the press, but at a point outside it: for a width
    // of 31 that is (71, 5). Qt then counts no click.
    QTest::mouseRelease(print, Qt::LeftButton, {}, QPoint(print->width() + 40, 5));
    EXPECT_TRUE(window.keys.isEmpty());
}

TEST_F(ToolbarTest, ClickingTheGapOrTheEmptyBarDeliversNothing) {
    QWidget* gap = widgetAt(8);
    ASSERT_NE(gap, nullptr);
    QTest::mouseClick(gap, Qt::LeftButton, {}, gap->rect().center());
    QToolBar* bar = window.Toolbar1();
    // Twenty pixels from the right end at half height; on a 623 by 32 bar that is (603, 16).
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 20, bar->height() / 2));
    EXPECT_TRUE(window.keys.isEmpty());
}

TEST_F(ToolbarTest, NeitherTheBarNorItsButtonsTakeTheFocus) {
    window.activateWindow();
    // QApplication::focusWidget() is null while none of the application's windows is active, so
    // the focus checks would have nothing to compare.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* artist = window.txtFields(1);
    artist->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), artist);

    EXPECT_EQ(window.Toolbar1()->focusPolicy(), Qt::NoFocus);
    for (int position = 1; position <= 9; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(widgetAt(position)->focusPolicy(), Qt::NoFocus);
        // A real click shows what the policy alone does not: even a handled press must leave the
        // focus in the text field. The separator is clicked as well.
        QTest::mouseClick(widgetAt(position), Qt::LeftButton, {},
                          widgetAt(position)->rect().center());
        EXPECT_EQ(QApplication::focusWidget(), artist);
    }
    // Round the whole tab order and back: the focus never lands on the toolbar.
    for (int i = 0; i < 20; ++i) {
        // Sent to whichever widget has the focus now, so each Tab continues from where the last
        // one ended. The null check below protects the next pass.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(focus == window.Toolbar1() || window.Toolbar1()->isAncestorOf(focus));
    }
}

TEST_F(ToolbarTest, RestingOnAButtonShowsItsTooltip) {
    for (int position : {2, 9}) {
        SCOPED_TRACE(position);
        QToolButton* b = button(position);
        const QPoint at = b->rect().center();
        // Sends the event Qt would send once the pointer has rested, which spares the test the
        // hover delay. It carries the point in both widget and screen coordinates.
        QHelpEvent rest(QEvent::ToolTip, at, b->mapToGlobal(at));
        QApplication::sendEvent(b, &rest);
        EXPECT_EQ(QToolTip::text(), QLatin1String(kExpected[position - 1].toolTip));
        QToolTip::hideText();
    }
}

struct KeyCase {
    const char* key;
    ToolbarCommand command;
};

class ToolbarKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ToolbarKeyTable, ResolvesWholeCaseSensitiveKeys) {
    // The bytes are read as UTF-8, so the two escapes in the last case become one letter and the
    // key is "Prïnt", which must not pass for "Print".
    EXPECT_EQ(resolveToolbarKey(QString::fromUtf8(GetParam().key)), GetParam().command)
        << '"' << GetParam().key << '"';
}

// Find resolves to a command although the expected toolbar has no button for it.
INSTANTIATE_TEST_SUITE_P(
    Keys, ToolbarKeyTable,
    ::testing::Values(
        KeyCase{"Print", ToolbarCommand::Print}, KeyCase{"Next", ToolbarCommand::NextRecord},
        KeyCase{"Previous", ToolbarCommand::PreviousRecord},
        KeyCase{"First Record", ToolbarCommand::FirstRecord},
        KeyCase{"Last Record", ToolbarCommand::LastRecord},
        KeyCase{"Create", ToolbarCommand::CreateRecord},
        KeyCase{"Delete", ToolbarCommand::DeleteRecord},
        KeyCase{"Find", ToolbarCommand::FindRecord}, KeyCase{"Help", ToolbarCommand::HelpContents},
        // Letter case, blanks and near misses run nothing.
        KeyCase{"print", ToolbarCommand::None}, KeyCase{"PRINT", ToolbarCommand::None},
        KeyCase{"Print ", ToolbarCommand::None}, KeyCase{" Print", ToolbarCommand::None},
        KeyCase{"Help ", ToolbarCommand::None}, KeyCase{"First record", ToolbarCommand::None},
        KeyCase{"FirstRecord", ToolbarCommand::None}, KeyCase{"Prev", ToolbarCommand::None},
        KeyCase{"New", ToolbarCommand::None}, KeyCase{"find", ToolbarCommand::None},
        KeyCase{"", ToolbarCommand::None}, KeyCase{"Print\n", ToolbarCommand::None},
        KeyCase{"Pr\xc3\xafnt", ToolbarCommand::None}));

TEST(ImageList, HoldsFourteenDistinctPicturesWithTwelveRepeatingTwo) {
    const ImageList& list = ImageList1();
    ASSERT_EQ(list.count(), 14);
    EXPECT_EQ(list.imageSize(), QSize(24, 22));
    QList<QImage> images;
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE(n);
        const QImage image = rendered(list.picture(n));
        // Fatal, because the corner at (23, 21) is read below and must lie inside the image.
        ASSERT_EQ(image.size(), QSize(24, 22));
        // Drawn on a transparent ground: the corners let the toolbar's face show through,
        // and something is drawn.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(23, 21)), 0);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counts fully opaque pixels only; half-transparent edges do not help a picture
                // past the threshold, which is 30 of 24 x 22 = 528.
                opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 30);
        images.append(image);
    }
    for (int a = 1; a <= 14; ++a) {
        for (int b = a + 1; b <= 14; ++b) {
            const bool same = images.at(a - 1) == images.at(b - 1);
            // Each pair is compared once, with a < b. Pictures 2 and 12 must be equal and every
            // other pair must differ, so a picture loaded into the wrong slot as a duplicate fails
            // here.
            EXPECT_EQ(same, a == 2 && b == 12) << a << " and " << b;
        }
    }
    // Picture numbers run from 1 to 14; the neighbours on either side give a null picture.
    EXPECT_TRUE(list.picture(0).isNull());
    EXPECT_TRUE(list.picture(15).isNull());
}

} // namespace
} // namespace cw
