// Large reports: the first page shown before the rest is laid out on a thread, the window
// while the pages grow, and layouts that fail or are stopped half-way.
#include "report_fixture.h"
#include "reports/report_control.h"
#include "reports/report_layout.h"
#include "reports/report_output_window.h"
#include "reports/report_page_view.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include "qt_printers.h"
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>

namespace cw {
namespace {

using test::Album;
using Kind = ReportLine::Kind;

// Artists of very different sizes: a blank group longer than a page first, groups of one,
// groups that break across pages; titles in an order of their own.
std::vector<Album> unevenAlbums(int count) {
    std::vector<Album> albums;
    for (int i = 0; i < count; ++i) {
        QString artist;
        if (i % 9 == 0) {
            artist = QString(); // 1 in 9 without an artist
        } else if (i % 5 == 0) {
            artist = QStringLiteral("Solo %1").arg(i);
        } else {
            artist = QStringLiteral("Band %1").arg(i % 13);
        }
        albums.push_back({artist,
                          QStringLiteral("Title %1").arg((i * 7919) % count),
                          QStringLiteral("L%1").arg(i),
                          "Vinyl",
                          "Jazz",
                          "$1.00",
                          1950 + i % 60,
                          {}});
    }
    return albums;
}

// Everything a page shows, one line of text each.
QStringList shown(const PageContent& page) {
    QStringList out{page.headerLeft, page.headerRight, page.footer};
    for (const ReportLine& line : page.lines) {
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(int(line.kind))
                   .arg(line.text, line.rightText, line.cells.join(QLatin1Char('/')))
                   .arg(line.continued);
    }
    return out;
}

std::vector<QStringList> everyPage(ReportLayout& layout) {
    std::vector<QStringList> pages;
    for (int p = 0; p < layout.pageCount(); ++p) {
        pages.push_back(shown(layout.content(p)));
    }
    return pages;
}

std::unique_ptr<ReportLayout> layOut(const QString& definitionPath, const QString& catalogue,
                                     ReportLayout::Options options) {
    ParsedDefinition parsed = parseReportDefinition(test::readAll(definitionPath));
    auto source = std::make_unique<ReportSource>(catalogue, *parsed.definition);
    return std::make_unique<ReportLayout>(
        std::move(*parsed.definition), std::move(source),
        PageFormat::forLocale(QLocale(QLocale::English, QLocale::UnitedStates)), QDate(2026, 3, 3),
        std::move(options));
}

ReportLayout::Options inBackground() {
    ReportLayout::Options options;
    options.backgroundFrom = 0;
    return options;
}

// Holds a background layout back until released (or stopped), so a test sees the report
// while it is still being laid out.
class LayoutGate {
public:
    ReportLayout::Options options() {
        ReportLayout::Options options = inBackground();
        options.beforeLayout = [this](const std::atomic<bool>& stopped) {
            std::unique_lock lock(mutex_);
            while (!released_ && !stopped.load()) {
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            }
        };
        return options;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

class ReportBackground : public ::testing::Test {
protected:
    void SetUp() override { path_ = dir_.filePath(QStringLiteral("Cratewise Data.cwf")); }
    QTemporaryDir dir_;
    QString path_;
};

// Laid out on a thread, as a large report is, every page is what the whole layout before the
// window opens gives: for both shipped reports and one with group footers.
TEST_F(ReportBackground, EveryPageIsAsWhenLaidOutAtOnce) {
    test::makeCatalogue(path_, unevenAlbums(700));
    const QString footers = dir_.filePath(QStringLiteral("footers.rpt"));
    test::writeAll(footers, "format: 1\ntitle: Footers\nsort: Artist, Title\ngroup: Artist\n"
                            "group-footer: {count} by {group}\ncolumn: Title | Title | 60\n"
                            "column: Label | Label | 30\n");
    for (const QString& definition :
         {test::shippedArtistReport(), test::shippedTitleReport(), footers}) {
        SCOPED_TRACE(definition.toStdString());
        auto atOnce = layOut(definition, path_, {});
        ASSERT_TRUE(atOnce->isComplete());
        auto background = layOut(definition, path_, inBackground());
        background->waitUntilLaidOut();
        ASSERT_TRUE(background->isComplete());
        EXPECT_TRUE(background->failure().isEmpty());
        EXPECT_GE(atOnce->pageCount(), 10);
        EXPECT_EQ(background->pageCount(), atOnce->pageCount());
        EXPECT_EQ(background->rowCount(), 700);
        EXPECT_EQ(everyPage(*background), everyPage(*atOnce));
    }
}

// The first page is read before anything is sorted, from key ranges read side by side: it is
// the laid-out first page, whatever the keys (both ends of the 64-bit range, negatives, gaps).
TEST_F(ReportBackground, TheFirstPageShownAtOnceIsTheLaidOutFirstPage) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> keys;
    };
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> spread;
    for (int i = 0; i < 399; ++i) {
        // From the lowest key up past zero to near the highest, in unsigned steps.
        spread.push_back(
            std::int64_t(std::uint64_t(min) + std::uint64_t(i) * (std::uint64_t(max) / 200)));
    }
    spread.push_back(max);
    const Case cases[] = {
        {"one after another", {}},
        {"both ends and between", spread},
        {"one and two to the 62nd", {1, std::int64_t(1) << 62}},
        {"negatives and gaps", {-900, -3, 0, 7, 8, 9000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        const int count = c.keys.empty() ? 400 : int(c.keys.size());
        test::makeCatalogue(path_, unevenAlbums(count));
        QString keys = QStringLiteral("BEGIN;");
        for (size_t i = 0; i < c.keys.size(); ++i) {
            keys += QStringLiteral("UPDATE Alblums SET Alblum_ID = %1 WHERE Label = 'L%2';")
                        .arg(c.keys[i])
                        .arg(i);
        }
        test::execSql(path_, (keys + QStringLiteral("COMMIT;")).toUtf8().constData());
        for (const QString& definition :
             {test::shippedArtistReport(), test::shippedTitleReport()}) {
            LayoutGate gate;
            auto layout = layOut(definition, path_, gate.options());
            EXPECT_FALSE(layout->isComplete());
            EXPECT_EQ(layout->pageCount(), 1);
            EXPECT_EQ(layout->rowCount(), count);
            QStringList first = shown(layout->content(0));
            // Until every page is laid out, the page count is not known.
            ASSERT_TRUE(first.at(2).startsWith(QStringLiteral("Page 1 of \u2026")))
                << first.at(2).toStdString();
            gate.release();
            layout->waitUntilLaidOut();
            ASSERT_TRUE(layout->isComplete());
            const QStringList laidOut = shown(layout->content(0));
            first[2] = laidOut.at(2);
            EXPECT_EQ(first, laidOut);
            EXPECT_EQ(laidOut.at(2), QStringLiteral("Page 1 of %1").arg(layout->pageCount()));
        }
    }
}

class ReportWindowGrowing : public ReportBackground {
protected:
    ReportOutputWindow* open(int albums, ReportLayout::Options options) {
        test::makeCatalogue(path_, unevenAlbums(albums));
        control_ = std::make_unique<ReportControl>(
            services_,
            ReportControl::Settings{QStringLiteral("cw data screen by artist.rpt"),
                                    test::shippedReportFolder(), QStringLiteral("Out"), 100, 100,
                                    490, 300},
            [this] { return path_; }, &parent_);
        control_->setLayoutOptions(std::move(options));
        ReportOutputWindow* w = control_->run();
        EXPECT_NE(w, nullptr);
        return w;
    }
    QString pageTotal(ReportOutputWindow& w) {
        return w.findChild<QLabel*>(QStringLiteral("pageTotal"))->text();
    }
    QAction* action(ReportOutputWindow& w, const char* name) {
        return w.findChild<QAction*>(QLatin1String(name));
    }

    RecordingWindowServices services_;
    QWidget parent_;
    std::unique_ptr<ReportControl> control_;
};

TEST_F(ReportWindowGrowing, LastWaitsForTheLastPageWithTheBusyPointer) {
    LayoutGate gate;
    ReportOutputWindow* w = open(600, gate.options());
    ASSERT_NE(w, nullptr);
    // While laid out, the first page shows and the count grows.
    EXPECT_EQ(w->pageCount(), 1);
    EXPECT_EQ(pageTotal(*w), QStringLiteral(" of 1\u2026 "));
    EXPECT_FALSE(action(*w, "actionNextPage")->isEnabled());
    EXPECT_TRUE(action(*w, "actionLastPage")->isEnabled());
    EXPECT_EQ(services_.pointerChanges().back(), int(PointerDefault));

    action(*w, "actionLastPage")->trigger();
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_EQ(services_.mousePointer(), int(PointerHourglass));

    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->reportLayout().isComplete(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->currentPage() > 0; }, 10000));
    EXPECT_GE(w->pageCount(), 10);
    EXPECT_EQ(w->currentPage(), w->pageCount() - 1);
    EXPECT_EQ(services_.mousePointer(), int(PointerDefault));
    EXPECT_EQ(pageTotal(*w), QStringLiteral(" of %1 ").arg(w->pageCount()));
    EXPECT_FALSE(action(*w, "actionLastPage")->isEnabled());
    EXPECT_TRUE(services_.boxes().isEmpty());
}

TEST_F(ReportWindowGrowing, AnotherMoveStopsTheWaitForTheLastPage) {
    LayoutGate gate;
    ReportOutputWindow* w = open(600, gate.options());
    ASSERT_NE(w, nullptr);
    action(*w, "actionLastPage")->trigger();
    EXPECT_EQ(services_.mousePointer(), int(PointerHourglass));
    // As the page number box moves (the other moves are off while only one page is known).
    w->setCurrentPage(0);
    EXPECT_EQ(services_.mousePointer(), int(PointerDefault));
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->reportLayout().isComplete(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_TRUE(action(*w, "actionNextPage")->isEnabled());
}

TEST_F(ReportWindowGrowing, ClosingTheWindowStopsTheLayout) {
    LayoutGate gate;
    ReportOutputWindow* w = open(600, gate.options());
    ASSERT_NE(w, nullptr);
    action(*w, "actionLastPage")->trigger();
    QPointer<ReportOutputWindow> alive(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(services_.mousePointer(), int(PointerDefault));
    EXPECT_TRUE(services_.boxes().isEmpty());
}

// More keys than the memory part holds go to a temporary file; where none can be made, the
// window says so and keeps the pages it has.
TEST_F(ReportWindowGrowing, ALayoutThatFailsSaysWhyInTheWindow) {
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString missing = dir_.filePath(QStringLiteral("no such folder"));
    qputenv("TMPDIR", QFile::encodeName(missing));
    ReportOutputWindow* w = open(20000, inBackground());
    ASSERT_NE(w, nullptr);
    const bool ended = QTest::qWaitFor(
        [&] { return !w->reportLayout().failure().isEmpty() || w->reportLayout().isComplete(); },
        60000);
    const bool said = QTest::qWaitFor([&] { return !services_.boxes().isEmpty(); }, 5000);
    if (tmp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", tmp);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(said);
    ASSERT_EQ(services_.boxes().size(), 1);
    EXPECT_EQ(services_.boxes().front().prompt,
              QStringLiteral("The report \"Albums by Artist\" could not be laid out to its end: "
                             "A temporary file in \"%1\" cannot be made: no such "
                             "file or directory")
                  .arg(missing));
    EXPECT_EQ(services_.boxes().front().style, int(MsgExclamation));
    EXPECT_FALSE(w->reportLayout().isComplete());
    // The pages laid out so far can still be read, and nothing waits for more.
    EXPECT_GE(w->pageCount(), 1);
    action(*w, "actionLastPage")->trigger();
    EXPECT_EQ(w->currentPage(), w->pageCount() - 1);
    EXPECT_EQ(services_.mousePointer(), int(PointerDefault));
}

} // namespace
} // namespace cw
