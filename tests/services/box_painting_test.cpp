// Text boxes painted through the frame cache look exactly as Fusion paints them, in every state
// a box of the window can be in, and a new palette is never shown with the old frame.
#include "services/frame_cache_style.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace cw {
namespace {

// One state to paint a box in. prepare runs between the two paintings and gets the line edit
// itself, also when that edit sits inside a combo box. scale applies to both the image size and
// the painter, so at 2 a box of 100 by 20 is painted on 200 by 40 pixels.
struct BoxCase {
    const char* name;
    std::function<void(QLineEdit&)> prepare;
    qreal scale = 1; // a printed window is drawn at the printer's scale
};

// GoogleTest finds this through the argument's namespace and prints the case by its name, where it
// would otherwise dump the struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

// The first box of a small window, painted plain and then in the case's state: what the cache
// kept of the plain box must not stand in for another state.
QImage paintedBox(const BoxCase& c, bool inCombo) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* edit = nullptr;
    if (inCombo) {
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        layout->addWidget(combo);
        edit = combo->lineEdit();
    } else {
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
    }
    auto* other = new QLineEdit(&window); // where the focus is until a case moves it
    layout->addWidget(other);
    edit->setText(QStringLiteral("Miles Davis — Kind of Blue"));
    window.resize(240, 80);
    window.show();
    // The focused look needs an active window. One that is not activated in time gives a null
    // image, which the caller has to check for.
    if (!QTest::qWaitForWindowActive(&window)) {
        return {};
    }
    // Activating the window can give the first box the focus, and the plain painting would then
    // already be a focused one.
    other->setFocus();
    // A combo box draws the frame around its line edit, so the combo box is what gets painted,
    // with the edit drawn as its child.
    QWidget* painted = inCombo ? edit->parentWidget() : edit;
    QImage image(painted->size() * c.scale, QImage::Format_ARGB32_Premultiplied);
    // Both passes go through the same style object. The image is wiped at the start of each, so
    // the one returned shows the second pass only.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            c.prepare(*edit);
            // Events that prepare posted, such as layout requests, are handled before the box is
            // painted again.
            QCoreApplication::processEvents();
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(c.scale, c.scale);
        painted->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

class BoxPainting : public ::testing::TestWithParam<BoxCase> {
protected:
    // Runs even when an ASSERT ends the test early, so the next test does not start with the
    // caching style.
    void TearDown() override { QApplication::setStyle(QStyleFactory::create("Fusion")); }
};

TEST_P(BoxPainting, CachedFramesMatchFusion) {
    for (const bool inCombo : {false, true}) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        const QImage fusion = paintedBox(GetParam(), inCombo);
        // The application owns the style it is given and deletes the one before, so each kind of
        // box gets a new object.
        QApplication::setStyle(new FrameCacheStyle);
        const QImage cached = paintedBox(GetParam(), inCombo);
        // Two null images compare equal, so without this check a window that became active under
        // neither style would count as a match.
        ASSERT_FALSE(fusion.isNull());
        EXPECT_EQ(cached, fusion) << GetParam().name << (inCombo ? " in a pick list" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(States, BoxPainting,
                         ::testing::Values(BoxCase{"plain",
                                                   [](QLineEdit&) {
                                                   }},
                                           BoxCase{"focused",
                                                   [](QLineEdit& e) {
                                                       e.setFocus();
                                                   }},
                                           BoxCase{"read-only",
                                                   [](QLineEdit& e) {
                                                       e.setReadOnly(true);
                                                   }},
                                           BoxCase{"disabled",
                                                   [](QLineEdit& e) {
                                                       e.setEnabled(false);
                                                   }},
                                           BoxCase{"right to left",
                                                   [](QLineEdit& e) {
                                                       e.setLayoutDirection(Qt::RightToLeft);
                                                   }},
                                           BoxCase{"without a frame",
                                                   [](QLineEdit& e) {
                                                       e.setFrame(false);
                                                   }},
                                           BoxCase{"printed at twice the size", [](QLineEdit&) {},
                                                   2}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "read-only" becomes "readonly". The names must still differ once
                             // spaces and hyphens are gone.
                             QString name = QString::fromUtf8(info.param.name);
                             name.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

TEST(BoxPaintingPalette, ANewBaseColourIsPaintedAtOnce) {
    QApplication::setStyle(new FrameCacheStyle);
    QLineEdit edit;
    edit.resize(120, 24);
    // The box is empty and 120 by 24, so its middle pixel shows the base colour, away from frame
    // and text.
    auto middle = [&edit] {
        return edit.grab().toImage().pixelColor(60, 12);
    };
    const QColor before = middle();
    QPalette red = edit.palette();
    // Given no colour group, this sets Base for active, inactive and disabled alike, so it also
    // holds for this box, which is never shown.
    red.setColor(QPalette::Base, Qt::red);
    edit.setPalette(red);
    EXPECT_EQ(middle(), QColor(Qt::red));
    // An empty palette takes the box back to the inherited colours, and the red must go with it.
    edit.setPalette(QPalette());
    EXPECT_EQ(middle(), before);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

// The result of installFrameCacheStyle tells whether the caching style was put in place. Under
// another style it is false and that style stays the application's own.
TEST(BoxPaintingStyle, OnlyFusionIsWrapped) {
    QApplication::setStyle(QStyleFactory::create("Windows"));
    EXPECT_FALSE(installFrameCacheStyle());
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("windows"));
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_TRUE(installFrameCacheStyle());
    EXPECT_NE(qobject_cast<FrameCacheStyle*>(QApplication::style()), nullptr);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

} // namespace
} // namespace cw
