/*
 * Drives the main window's toolbar over a three-row catalogue and checks what the user would
 * notice: the record caption, message boxes, beeps and rows in the file. SetUp writes the rows
 * before the window starts, so each test begins at "Record: 1". Most tests press the real button
 * widget through click, while the exact-key test calls the button handler directly. Stored results
 * are read from the file through a separate connection, not from the window.
 */
#include "window_fixture.h"

#include "main_window/common_dialog.h"
#include "main_window/help_window.h"
#include "main_window/toolbar_buttons.h"

#include <QToolBar>

using namespace cw;
using cw::test::WindowFixture;

namespace {

const QStringList kThree{
    "'Nick Drake', 'Pink Moon', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
    "'Björk', 'Post', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
    "'Miles Davis', 'Kind of Blue', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
};

class ToolbarCommandsTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue(kThree);
        startWindow();
    }
    // Matches the whole key. A key with no button records a failure but does not stop the test, so
    // later checks still run.
    void click(const char* key) {
        for (QAction* action : window->Toolbar1()->actions()) {
            if (toolbarKey(*action) == QLatin1String(key)) {
                QTest::mouseClick(window->Toolbar1()->widgetForAction(action), Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << key;
    }
};

TEST_F(ToolbarCommandsTest, MoveButtonsRunTheRecordCommands) {
    struct Step {
        const char* key;
        const char* caption;
    };
    // Each step starts where the one before ended, so their order matters. The last Previous goes
    // from 1 to 0, a position before the first record that is reached without a message.
    const Step steps[] = {{"Next", "Record: 2"},
                          {"Last Record", "Record: 3"},
                          {"Previous", "Record: 2"},
                          {"First Record", "Record: 1"},
                          {"Previous", "Record: 0"}};
    for (const Step& s : steps) {
        click(s.key);
        EXPECT_EQ(caption(), s.caption) << s.key;
    }
    click("Previous");
    // One box and one beep in total show that only this Previous, pressed at "Record: 0", was
    // turned down.
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "You are at the first record.");
    EXPECT_EQ(services.beeps(), 1);
}

TEST_F(ToolbarCommandsTest, DeleteAsksAndCreateStoresAtOnce) {
    click("Next");
    // Queued before the click because the question is asked while the click is being handled.
    services.queueAnswer(MessageAnswer::Yes);
    click("Delete");
    EXPECT_EQ(services.boxes().at(0).prompt, "Delete the current record?");
    EXPECT_EQ(text(1), "Miles Davis");
    click("Create");
    click("Create");
    // Keys 1, 2 and 3 lose 2 to the delete, and the two creates add 4 and 5. Nothing moves or
    // saves between the clicks and this query, so the rows must already be in the file.
    EXPECT_EQ(stored("SELECT group_concat(Alblum_ID) FROM Alblums"), "1,3,4,5");
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums WHERE Alblum_ID > 3 AND Artist IS NULL"), "2");
}

TEST_F(ToolbarCommandsTest, PrintAndHelpButtonsRunTheirCommands) {
    services.setPrinter(std::make_unique<FailingPrinter>());
    click("Print");
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_EQ(services.boxes()[0].prompt, "Unable to print record.");
    EXPECT_EQ(services.boxes()[0].style, 0);
    EXPECT_EQ(services.boxes()[0].title, "Cratewise 1.0");
    EXPECT_EQ(caption(), "Record: 1");

    click("Help");
    ASSERT_NE(window->CommonDialog1()->helpWindow(), nullptr);
    EXPECT_TRUE(window->CommonDialog1()->helpWindow()->isVisible());
}

TEST_F(ToolbarCommandsTest, OnlyExactKeysRunAndFindOpensTheDialog) {
    // Near misses in case, trailing space and wording. They go straight to the handler because
    // click can only send keys that a button carries.
    for (const char* key : {"next", "Next ", "NEXT", "Find ", "", "Create New Record"}) {
        window->Toolbar1_ButtonClick(QString::fromLatin1(key));
        EXPECT_EQ(caption(), "Record: 1") << key;
    }
    EXPECT_EQ(window->findDialog(), nullptr);
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "3");
    window->Toolbar1_ButtonClick(QStringLiteral("Find"));
    ASSERT_NE(window->findDialog(), nullptr);
    EXPECT_TRUE(window->findDialog()->isVisible());
}

} // namespace
