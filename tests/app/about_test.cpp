/*
 * Drives the About box through a started program's menu, then checks its texts and layout on boxes
 * built directly. In the menu tests, helpAbout queues a probe, triggers the menu action, and
 * returns what the probe saw while the box was up. Comparing that pointer with the one aboutBox()
 * holds tells a box that was hidden and kept from one that was destroyed.
 */
#include "app/frm_info.h"
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/common_dialog.h"
#include "main_window/frm_data_ent.h"
#include "main_window/help_window.h"
#include "services/twips.h"
#include "shell_test_support.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace cw {
namespace {

// What happened to the About box during one Help > About.
struct AboutShow {
    // Becomes null by itself when the box is destroyed, so a test can look at it after the show.
    // It is also null when no box was found, so null alone does not prove destruction.
    QPointer<frmInfo> box; // the box that was shown
    bool modal = false;
    bool visibleAfterAct = false;
};

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program is built here and not in a constructor because a failed ASSERT in SetUp
        // makes the framework skip the test body, which would otherwise use a program that never
        // started.
        program_ = std::make_unique<CratewiseProgram>(services_, test::quickStart(source_, 1));
        ASSERT_TRUE(program_->start());
    }

    // Help > About; act runs while the box is shown. If the box is still up after act, OK
    // ends the show, so no test hangs on a box left open.
    AboutShow helpAbout(const std::function<void(frmInfo&)>& act) {
        AboutShow seen;
        QObject probeScope;
        // Queued before the trigger below, because the modal show holds that call until the box
        // goes away; the timer fires inside the show. With probeScope as its context, a timer that
        // has not fired is dropped when this function returns, so the probe cannot write to a dead
        // seen.
        QTimer::singleShot(0, &probeScope, [&] {
            auto* box = qobject_cast<frmInfo*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            seen.box = box;
            // Read before act, which may hide or close the box.
            seen.modal = box->isVisible() && box->windowModality() == Qt::ApplicationModal;
            act(*box);
            // The box is used again after act, so act may hide or close it but must not delete it
            // on the spot.
            seen.visibleAfterAct = box->isVisible();
            if (box->isVisible()) {
                box->cmdOK()->click();
            }
        });
        program_->mainWindow().action("mnuAbout")->trigger();
        return seen;
    }

    // Members are destroyed in reverse order: program_ stands last so that it goes first, while
    // the services, memory source and folder it was started with still exist.
    test::TempCurrentDir dir_;
    RecordingWindowServices services_;
    FixedMemoryStatusSource source_{test::statusAtLoad(50)};
    std::unique_ptr<CratewiseProgram> program_;
};

TEST_F(AboutBoxTest, OkHidesTheBoxAndTheNextAboutShowsTheSameOne) {
    EXPECT_EQ(program_->aboutBox().box(), nullptr); // not loaded before the first About
    const AboutShow first =
        helpAbout([](frmInfo& box) { QTest::mouseClick(box.cmdOK(), Qt::LeftButton); });
    ASSERT_TRUE(first.box);
    EXPECT_TRUE(first.modal);
    EXPECT_FALSE(first.visibleAfterAct);
    EXPECT_EQ(program_->aboutBox().box(), first.box.data()); // hidden, still loaded
    EXPECT_FALSE(first.box->isVisible());

    const AboutShow second = helpAbout([](frmInfo& box) { box.cmdOK()->click(); });
    // The same address while the first box is still alive means it was shown again, not replaced.
    EXPECT_EQ(second.box.data(), first.box.data());
    EXPECT_TRUE(services_.boxes().isEmpty());
}

// Sends the key straight to a widget, whatever has the focus. A label does not use the key, so Qt
// passes it up to the parent, which is how it can reach the box. Four targets with two keys make
// eight shows of the box.
TEST_F(AboutBoxTest, EnterPressesOkWhereverTheFocusIs) {
    using Target = QWidget* (*)(frmInfo&);
    const Target targets[] = {
        [](frmInfo& b) -> QWidget* { return b.cmdOK(); },
        [](frmInfo& b) -> QWidget* { return &b; },
        [](frmInfo& b) -> QWidget* { return b.lblInfo1(); },
        [](frmInfo& b) -> QWidget* { return b.Label2(); },
    };
    for (const Target target : targets) {
        // The main Enter key and the keypad's are different key codes in Qt, and the keypad's
        // carries its own modifier, so both are tried.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                             std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
            QString where;
            const AboutShow shown = helpAbout([&](frmInfo& box) {
                QWidget* w = target(box);
                where = w->objectName();
                QTest::keyClick(w, key, modifiers);
            });
            ASSERT_TRUE(shown.box);
            EXPECT_FALSE(shown.visibleAfterAct) << where.toStdString() << " key " << key;
            EXPECT_EQ(program_->aboutBox().box(), shown.box.data()); // hidden, not closed
        }
    }
}

TEST_F(AboutBoxTest, EscapePressesNothing) {
    const AboutShow shown = helpAbout([](frmInfo& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        QTest::keyClick(box.cmdOK(), Qt::Key_Escape);
        QTest::keyClick(box.lblbInfo2(), Qt::Key_Escape);
    });
    ASSERT_TRUE(shown.box);
    // Taken before helpAbout clicks OK to end the show, so true means that none of the three
    // Escapes hid the box.
    EXPECT_TRUE(shown.visibleAfterAct);
}

TEST_F(AboutBoxTest, TheCloseBoxDiscardsTheBoxAndTheNextAboutLoadsANewOne) {
    const AboutShow first = helpAbout([](frmInfo& box) { box.close(); });
    // Asserts modal and not box: the box is destroyed by now, so its pointer would be null either
    // way, while modal is true only if the probe found the box.
    ASSERT_TRUE(first.modal);
    EXPECT_FALSE(first.visibleAfterAct);
    EXPECT_EQ(program_->aboutBox().box(), nullptr);
    EXPECT_TRUE(first.box.isNull()); // destroyed, not only hidden

    const AboutShow second = helpAbout([](frmInfo& box) { box.cmdOK()->click(); });
    ASSERT_TRUE(second.box);
    EXPECT_TRUE(second.modal);
    EXPECT_EQ(program_->aboutBox().box(), second.box.data());
}

TEST_F(AboutBoxTest, F1HidesTheBoxAndOpensTheHelpContentsReadyForInput) {
    const AboutShow shown = helpAbout([](frmInfo& box) {
        QApplication::setActiveWindow(&box);
        // A failed ASSERT leaves just this lambda. helpAbout then clicks OK as usual, and the
        // check on visibleAfterAct below fails as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QTest::keyClick(box.cmdOK(), Qt::Key_F1);
    });
    ASSERT_TRUE(shown.box);
    EXPECT_FALSE(shown.visibleAfterAct);
    EXPECT_EQ(program_->aboutBox().box(), shown.box.data()); // hidden as OK hides it
    HelpWindow* help = program_->mainWindow().CommonDialog1()->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // No modal box is left over it, so it can be read, scrolled and closed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(services_.boxes().isEmpty());
    help->close();
}

TEST_F(AboutBoxTest, IsApplicationModalOverTheMainWindow) {
    bool blocksMain = false;
    const AboutShow shown = helpAbout([&](frmInfo& box) {
        // Evaluated inside the show, since the box is no longer the active modal widget once it is
        // hidden.
        blocksMain = QApplication::activeModalWidget() == &box && box.isModal() &&
                     box.parentWidget() == &program_->mainWindow();
    });
    EXPECT_TRUE(shown.modal);
    EXPECT_TRUE(blocksMain);
}

TEST_F(AboutBoxTest, ClosingTheMainWindowEndsTheProgramWithTheBoxHidden) {
    const AboutShow shown = helpAbout([](frmInfo& box) { box.cmdOK()->click(); });
    ASSERT_TRUE(shown.box);
    QObject scope;
    // Queued first because exec() blocks; the close then arrives once the event loop is running.
    QTimer::singleShot(0, &scope, [this] { program_->mainWindow().close(); });
    // Returns only if the hidden box neither keeps the program alive nor blocks its end.
    EXPECT_EQ(program_->exec(), 0);
    EXPECT_TRUE(program_->ended());
}

TEST(AboutBoxLayout, NamesTheCatalogueOpenInTheWindow) {
    test::TempCurrentDir current;
    RecordingWindowServices services;
    QWidget owner;
    frmInfo box(services, &owner);
    // Kept for comparison: a catalogue in the current folder must leave this line as it started,
    // while one elsewhere replaces it with "in " and the folder. So /srv/music/shared/Vinyl.cwf is
    // split into "Vinyl.cwf" on one label and "in /srv/music/shared" on the other.
    const QString started = box.lblInfo3()->text();
    box.showCatalogue(current.file("Cratewise Data.cwf"));
    EXPECT_EQ(box.lblbInfo2()->text(), "Catalogue: Cratewise Data.cwf");
    EXPECT_EQ(box.lblInfo3()->text(), started);

    box.showCatalogue("/srv/music/shared/Vinyl.cwf");
    EXPECT_EQ(box.lblbInfo2()->text(), "Catalogue: Vinyl.cwf");
    EXPECT_EQ(box.lblInfo3()->text(), "in /srv/music/shared");
}

TEST(AboutBoxLayout, IsAFixedYellowBoxWithSixLinesAndADefaultOk) {
    RecordingWindowServices services;
    QWidget owner;
    frmInfo box(services, &owner);

    EXPECT_EQ(box.windowTitle(), QStringLiteral("Cratewise Version 1.0"));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // Equal minimum and maximum sizes are what keep the box from being resized. A twip is 1/1440
    // inch, so 6705 by 4230 is about 4.66 by 2.94 inches.
    EXPECT_EQ(box.minimumSize(), twipsSize(6705, 4230));
    EXPECT_EQ(box.maximumSize(), twipsSize(6705, 4230));
    EXPECT_EQ(box.pos(), twipsPoint(2895, 3270));
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_DOUBLE_EQ(box.font().pointSizeF(), 9.75);
    EXPECT_TRUE(box.font().bold());
    EXPECT_FALSE(box.windowIcon().pixmap(32, 32).isNull());
    EXPECT_FALSE(box.windowIcon().pixmap(16, 16).isNull());

    // lblbInfo2 is spelt so: other code finds the labels by these names.
    for (const char* name : {"lblInfo1", "lblbInfo2", "lblInfo3", "Label1", "lblInfo4", "Label2"}) {
        auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 0)) << name;
        // lblInfo1 is the one label that wraps, so its text is measured by the height it needs at
        // the label's width. The others are single lines and are measured by width; a longer text
        // or larger font that would be cut off fails here.
        if (label == box.lblInfo1()) {
            EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
            EXPECT_FALSE(label->font().bold());
            EXPECT_TRUE(label->wordWrap());
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
            EXPECT_EQ(label->font(), box.font()) << name;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << name;
        }
    }
    // The alignment value also holds vertical flags, so it is masked to compare the horizontal
    // part alone.
    EXPECT_EQ(box.lblInfo3()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(box.lblbInfo2()->text().contains(QStringLiteral("Cratewise Data.cwf")));
    EXPECT_TRUE(box.Label2()->text().contains(QStringLiteral("F1")));

    EXPECT_EQ(box.cmdOK()->text(), QStringLiteral("OK"));
    // In twips, the button ends at 3600 + 495 = 4095, which leaves 135 above the box's lower edge
    // at 4230.
    EXPECT_EQ(box.cmdOK()->geometry(), twipsRect(2760, 3600, 1215, 495));
    EXPECT_TRUE(box.cmdOK()->isDefault());
    // No other button could answer Escape.
    EXPECT_EQ(box.findChildren<QPushButton*>().size(), 1);
}

} // namespace
} // namespace cw
