// A date typed into Date Purchased as the status bar shows dates (two-digit year) is stored
// as its ISO date and shown back with four digits.
#include "window/window_fixture.h"

using namespace cw;
using cw::test::WindowFixture;

namespace {

class DateEntryTest : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue({"'A', 'One', NULL, NULL, NULL, NULL, NULL, NULL, NULL",
                       "'B', 'Two', NULL, NULL, NULL, NULL, NULL, NULL, NULL"});
        startWindow();
    }
};

TEST_F(DateEntryTest, TheStatusBarsShortFormIsAccepted) {
    // The test main's locale is United States English: "M/d/yy".
    type(field(8), "12/16/96");
    key(Qt::Key_F2);
    EXPECT_TRUE(services.boxes().isEmpty());
    EXPECT_EQ(caption(), "Record: 2");
    EXPECT_EQ(stored("SELECT DatePurchased FROM Alblums WHERE Artist = 'A'"), "1996-12-16");
    key(Qt::Key_F3);
    EXPECT_EQ(text(8), "12/16/1996");
}

TEST_F(DateEntryTest, ADateThatDoesNotExistIsRefusedAndKeptOnScreen) {
    type(field(8), "2/30/96");
    key(Qt::Key_F2);
    ASSERT_EQ(services.boxes().size(), 1);
    EXPECT_TRUE(services.boxes()[0].prompt.startsWith("Date Purchased accepts"));
    EXPECT_EQ(caption(), "Record: 1");
    EXPECT_EQ(text(8), "2/30/96");
    EXPECT_EQ(stored("SELECT DatePurchased FROM Alblums WHERE Artist = 'A'"), "<null>");
}

} // namespace
