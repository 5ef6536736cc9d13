// What a screen reader reaches in a report window: each page's text in reading order, a
// new page announced, and the program's help on F1.
#include "main_window/common_dialog.h"
#include "main_window/frm_data_ent.h"
#include "main_window/help_window.h"
#include "report_fixture.h"
#include "reports/report_output_window.h"
#include "reports/report_page_view.h"
#include "support/accessible_events.h"
#include "support/recording_window_services.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Builds a catalogue of 121 albums, opens the main window on it and triggers the by-artist report,
// then checks that report window through Qt's accessibility interfaces. SetUp leaves the report
// window in out_, and the tests compare what readPage() returns with the expected lines, before or
// after turning pages. The report window is found among the main window's children, so out_ is a
// borrowed pointer that must not be used once window_ is gone. Members are destroyed in reverse
// order, so window_ goes before services_ and the temporary folder.
class ReportReading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        catalogue_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
        std::vector<test::Album> albums;
        // Integer division makes three groups of 40, and the zero padding makes text order match
        // number order: i = 85 gives "Artist 2", "Title 085".
        for (int i = 0; i < 120; ++i) {
            albums.push_back({QStringLiteral("Artist %1").arg(i / 40),
                              QStringLiteral("Title %1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("Label %1").arg(i),
                              "Vinyl",
                              "Jazz",
                              "$5.00",
                              1970,
                              {}});
        }
        // Sorts after the "Artist N" groups, so it lands on the last page, and it mixes scripts,
        // with a right-to-left label.
        albums.push_back({QStringLiteral("บุษบา"),
                          QStringLiteral("Ελληνικά ☃"),
                          QStringLiteral("שלום"),
                          "Vinyl",
                          "Jazz",
                          {},
                          {},
                          {}});
        test::makeCatalogue(catalogue_, albums);
        window_ = std::make_unique<frmDataEnt>(services_, catalogue_);
        window_->action("mnuReportByArtist")->trigger();
        const auto windows = window_->findChildren<ReportOutputWindow*>();
        ASSERT_EQ(windows.size(), 1);
        out_ = windows.front();
    }

    // Returns an empty string when the page has no text interface, so a caller's comparison fails
    // instead of crashing.
    QString readPage() const {
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(out_->pageView());
        if (!page || !page->textInterface()) {
            return QString();
        }
        return page->textInterface()->text(0, page->textInterface()->characterCount());
    }

    QTemporaryDir dir_;
    QString catalogue_;
    RecordingWindowServices services_;
    std::unique_ptr<frmDataEnt> window_;
    ReportOutputWindow* out_ = nullptr;
};

TEST_F(ReportReading, APageGivesItsTextInReadingOrder) {
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(out_->pageView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(QAccessible::Name), "Report page");
    const QStringList lines = readPage().split(QLatin1Char('\n'));
    // Stops the test here if the page is too short, since at() below needs those indexes to exist.
    ASSERT_GE(lines.size(), 6) << readPage().toStdString();
    // Title, date, the column headers, the first group's header, then its first row.
    EXPECT_EQ(lines.at(0), "Albums by Artist");
    EXPECT_EQ(lines.at(2), "Title\tLabel\tMedia Type\tMusic Type\tYear\tValue");
    EXPECT_TRUE(lines.at(3).startsWith("Artist 0\t")) << lines.at(3).toStdString();
    EXPECT_EQ(lines.at(4), "Title 000\tLabel 0\tVinyl\tJazz\t1970\t$5.00");
    EXPECT_TRUE(lines.last().startsWith("Page 1 of ")) << lines.last().toStdString();
    // The accessible value must carry the same text as the text interface.
    EXPECT_EQ(page->text(QAccessible::Value), readPage());
}

TEST_F(ReportReading, TheLastPageGivesItsTextInReadingOrder) {
    ASSERT_GT(out_->pageCount(), 2);
    out_->lastPage();
    const QString last = readPage();
    // The newline before and the tab after pin the name to the start of a line, as a group header.
    EXPECT_TRUE(last.contains(QStringLiteral("\nบุษบา\t"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Ελληνικά ☃\tשלום")));
    EXPECT_TRUE(last.contains(QStringLiteral("Albums in all: 121")));
}

// Accessibility is only ever on with a platform bridge: ctest runs this under X11.
TEST_F(ReportReading, AnotherPageIsAnnouncedWithItsText) {
    // Has to exist before the page turns, or the update would go unrecorded.
    const test::AccessibleEvents events;
    if (!QAccessible::isActive()) {
        GTEST_SKIP() << "no accessibility bridge on this platform";
    }
    out_->nextPage();
    const QStringList updates = events.textsFor(out_->pageView(), QAccessible::TextUpdated);
    // Exactly one update is expected, so a page announced twice fails too.
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.front(), readPage());
    EXPECT_TRUE(readPage().contains(QStringLiteral("Page 2 of ")));
}

TEST_F(ReportReading, F1OpensTheHelpFromTheReportWindow) {
    out_->activateWindow();
    // The key press is sent only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(out_));
    // No help window exists yet, so the one found after F1 was opened by that key.
    EXPECT_EQ(window_->CommonDialog1()->helpWindow(), nullptr);
    QTest::keyClick(out_, Qt::Key_F1);
    HelpWindow* help = window_->CommonDialog1()->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(services_.boxes().isEmpty()) << services_.boxes().value(0).prompt.toStdString();
    help->close();
}

} // namespace
} // namespace cw
