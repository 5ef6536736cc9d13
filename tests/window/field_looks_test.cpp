// How the boxes look: a long value from its beginning whenever its box has no focus (and on
// the printed record), greyed boxes while no record is current, and the whole form mirrored
// right to left.
#include "find/frm_find.h"
#include "services/twips.h"
#include "services/window_printer.h"
#include "window/window_fixture.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

using namespace cw;
using cw::test::WindowFixture;

namespace {

const QString kLongArtist = QStringLiteral("Johann Sebastian Bach Orchestra of the A");
const QString kLongTitle = QStringLiteral("The Well-Tempered Clavier, Books I and II");
const QString kLongLabel = QStringLiteral("Deutsche Grammophon Gesellschaft Archiv");

class FieldLooks : public WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue({QStringLiteral("'%1', '%2', '%3', 'Vinyl', 'Classical', NULL, NULL, NULL, "
                                      "NULL")
                           .arg(kLongArtist, kLongTitle.left(40), kLongLabel),
                       "'Short', 'Two', 'L', NULL, NULL, NULL, NULL, NULL, NULL"});
        startWindow();
        ASSERT_EQ(caption(), "Record: 1");
    }

    // The box shows the start of its text: the caret at 0, drawn at the box's left.
    static void expectShowsItsBeginning(QLineEdit* box, const char* what) {
        EXPECT_EQ(box->cursorPosition(), 0) << what;
        EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10) << what;
    }
};

TEST_F(FieldLooks, ALongValueShowsItsBeginningInEveryBoxWithoutTheFocus) {
    // Each long value fills more than its box.
    for (const int n : {1, 2, 3}) {
        ASSERT_GT(field(n)->fontMetrics().horizontalAdvance(field(n)->text()), field(n)->width());
    }
    for (const int n : {1, 2, 3}) {
        expectShowsItsBeginning(field(n), "shown");
    }
    // The end read in the box with the focus, then the focus moves on: the beginning again.
    field(1)->setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(field(1)->cursorPosition(), kLongArtist.size());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field(2));
    expectShowsItsBeginning(field(1), "after Tab");
    // Paging away and back.
    key(Qt::Key_End);
    key(Qt::Key_F2);
    key(Qt::Key_F3);
    ASSERT_EQ(caption(), "Record: 1");
    for (const int n : {1, 2, 3}) {
        expectShowsItsBeginning(field(n), "paged back");
    }
}

// Records where the box with the focus has its caret when the window is printed.
class CaretAtPrint : public WindowPrinter {
public:
    explicit CaretAtPrint(QLineEdit* box, int* caret) : box_(box), caret_(caret) {}
    void printImage(const QImage&, double) override { *caret_ = box_->cursorPosition(); }
    void printPdf(const QString&, const PrintJob&) override {}

private:
    QLineEdit* box_;
    int* caret_;
};

TEST_F(FieldLooks, ThePrintedRecordShowsEachValueFromItsStartAndLeavesTheCaret) {
    int caretAtPrint = -1;
    services.setPrinter(std::make_unique<CaretAtPrint>(field(1), &caretAtPrint));
    field(1)->setFocus();
    key(Qt::Key_End);
    key(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(field(1)->selectedText(), kLongArtist.right(1));
    key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(services.boxes().isEmpty()) << services.boxes().value(0).prompt.toStdString();
    EXPECT_EQ(caretAtPrint, 0);
    // The user's caret and selection are theirs again.
    EXPECT_EQ(field(1)->selectedText(), kLongArtist.right(1));
    EXPECT_EQ(field(1)->cursorPosition(), kLongArtist.size() - 1);
}

class NoCurrentRecord : public WindowFixture {};

TEST_F(NoCurrentRecord, TheTextBoxesLookReadOnlyLikeThePickLists) {
    makeCatalogue();
    startWindow();
    ASSERT_FALSE(window->cboMedium()->isEnabled());
    const QPalette form = window->clientArea()->palette();
    ASSERT_NE(form.color(QPalette::Active, QPalette::Base),
              form.color(QPalette::Disabled, QPalette::Base));
    QList<QWidget*> boxes;
    for (const int n : {1, 2, 3, 6, 7, 8}) {
        boxes << field(n);
    }
    boxes << window->notesField();
    for (QWidget* box : boxes) {
        const QPalette p = box->palette();
        EXPECT_EQ(p.color(QPalette::Active, QPalette::Base),
                  form.color(QPalette::Disabled, QPalette::Base))
            << box->objectName().toStdString();
        EXPECT_EQ(p.color(QPalette::Active, QPalette::Text),
                  form.color(QPalette::Disabled, QPalette::Text));
    }
    // A new record takes input and looks it.
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(window->cboMedium()->isEnabled());
    for (QWidget* box : boxes) {
        EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Base),
                  form.color(QPalette::Active, QPalette::Base))
            << box->objectName().toStdString();
    }
}

// Right to left, every control's place mirrors about the form's middle, in the main window
// and in Find; back left to right, every place is as drawn.
class RightToLeftForm : public WindowFixture {
protected:
    void TearDown() override { QApplication::setLayoutDirection(Qt::LeftToRight); }

    // The left edge a widget has at x mirrored inside a parent of the given width.
    static int mirrored(const QWidget* w, int x) {
        return w->parentWidget()->width() - x - w->width();
    }
};

TEST_F(RightToLeftForm, TheFieldsCaptionsAndBindingStripMirror) {
    makeCatalogue({"'Fairuz', 'Ya Tara Nesina', 'Voix de l''Orient', 'Vinyl', 'Folk', NULL, NULL, "
                   "NULL, NULL"});
    startWindow();
    QList<QWidget*> placed;
    for (const Field f : {Field::Artist, Field::Title, Field::Label, Field::Value,
                          Field::YearRecorded, Field::DatePurchased, Field::Notes}) {
        placed << window->txtFields(fieldIndex(f)) << window->lblLabels(f);
    }
    placed << window->cboMedium() << window->cboMusicType() << window->lblLabels(Field::MediaType);
    auto* caption = window->Data1()->findChild<QLabel*>(QStringLiteral("Data1Caption"));
    ASSERT_NE(caption, nullptr);
    placed << caption;
    frmFind* find = nullptr;
    window->action("mnuFindRecord")->trigger();
    find = window->findChild<frmFind*>();
    ASSERT_NE(find, nullptr);
    placed << find->txtSearch() << find->Label1() << find->btnFind() << find->rbtArtist();

    QList<int> leftToRight;
    for (QWidget* w : placed) {
        leftToRight << w->x();
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i]->x(), mirrored(placed[i], leftToRight[i]))
            << placed[i]->objectName().toStdString();
    }
    // A caption stands at the right of its box, as it reads first.
    EXPECT_GT(window->lblLabels(Field::Artist)->x(), field(Field::Artist)->x());
    EXPECT_TRUE(window->lblLabels(Field::Artist)->alignment() & Qt::AlignLeft);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i]->x(), leftToRight[i]) << placed[i]->objectName().toStdString();
    }
}

TEST_F(RightToLeftForm, AWindowMadeRightToLeftIsMirroredFromTheStart) {
    makeCatalogue({"'Fairuz', 'Ya Tara Nesina', NULL, 'Vinyl', 'Folk', NULL, NULL, NULL, NULL"});
    QApplication::setLayoutDirection(Qt::RightToLeft);
    startWindow();
    // Every box ends where the boxes begin left to right, mirrored: the date box widened to
    // fit its dates and the pick lists widened to their entries (after the load) too.
    const int formWidth = window->clientArea()->width();
    QList<QWidget*> boxes{window->cboMedium(), window->cboMusicType()};
    for (const int n : {1, 2, 3, 6, 7, 8, 9}) {
        boxes << window->txtFields(n);
    }
    for (QWidget* box : boxes) {
        EXPECT_EQ(box->x() + box->width(), formWidth - twips(2160))
            << box->objectName().toStdString();
    }
    for (const int n : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        QLabel* label = window->lblLabels(n);
        EXPECT_EQ(label->x() + label->width(), formWidth - twips(120));
    }
}

} // namespace
