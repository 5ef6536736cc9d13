#include "qt_printers.h"
#include "reports/report_text_cache.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Draws text into a box on a white image, a point to a pixel, and returns the image.
QImage drawn(const QString& text, const QRectF& box, Qt::Alignment alignment) {
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(2835); // 72 dpi
    image.setDotsPerMeterY(2835);
    QPainter p(&image);
    ReportTextCache cache;
    cache.prepare(image);
    cache.place(ReportTextCache::Body, box, alignment, text);
    cache.flush(p);
    return image;
}

int inkBetween(const QImage& image, int left, int right) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
            ink += qGray(image.pixel(x, y)) < 160;
        }
    }
    return ink;
}

class ReportText : public ::testing::TestWithParam<const char*> {};

// Latin text takes the quick path, other scripts the shaping engine; both stay in the box.
TEST_P(ReportText, TextWiderThanItsBoxIsCutShortInsideIt) {
    const QString text = QString::fromUtf8(GetParam()).repeated(12);
    const QRectF box(100, 10, 80, 20);
    const QImage image = drawn(text, box, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_GT(inkBetween(image, 100, 180), 50);
    EXPECT_EQ(inkBetween(image, 0, 99), 0);
    EXPECT_EQ(inkBetween(image, 182, 400), 0);
}

TEST_P(ReportText, RightAlignedTextEndsAtTheBoxEdge) {
    const QString text = QString::fromUtf8(GetParam());
    const QImage image = drawn(text, QRectF(100, 10, 200, 20), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(inkBetween(image, 0, 230), 0);
    EXPECT_GT(inkBetween(image, 260, 300), 10);
    EXPECT_EQ(inkBetween(image, 302, 400), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReportText,
                         ::testing::Values("Wild Horses ", "Motörhead ", "坂本龍一 ",
                                           "Fairuz فيروز ", "فيروز "));

} // namespace
} // namespace cw
