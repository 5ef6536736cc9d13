/*
 * Draws a text box's frame from a pixmap kept for each distinct look. drawPrimitive asks
 * cacheableFrame whether the box qualifies, builds a BoxLook from the option and the device's
 * pixel ratio, and either finds its pixmap in drawn_ or has Fusion paint one. Whatever does not
 * qualify goes straight to the base style. installFrameCacheStyle has to run after the
 * application's style is known, since it looks at that style's name.
 */
#include "services/frame_cache_style.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace cw {
namespace {

bool isScreenOrImage(int deviceType) {
    return deviceType == QInternal::Widget || deviceType == QInternal::Pixmap ||
           deviceType == QInternal::Image;
}

// Only a plain text box painted unscaled onto the screen or an image, with a solid base: a box
// inside a pick list or spin box is drawn by its parent's control, a printed window at the
// printer's scale, and a patterned base depends on where the box stands.
const QStyleOptionFrame* cacheableFrame(const QStyleOption* option, const QPainter* painter,
                                        const QWidget* widget) {
    // The cast gives null for a null option or one of another type, so option may be read once
    // frame has passed the test below.
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    if (!frame || !edit || !painter || option->rect.isEmpty() ||
        !isScreenOrImage(painter->device()->devType()) ||
        painter->deviceTransform().type() > QTransform::TxTranslate ||
        option->palette.base().style() != Qt::SolidPattern) {
        return nullptr;
    }
    const QWidget* parent = edit->parentWidget();
    if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)) {
        return nullptr;
    }
    return frame;
}

} // namespace

FrameCacheStyle::FrameCacheStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void FrameCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    const QStyleOptionFrame* frame =
        element == PE_PanelLineEdit ? cacheableFrame(option, painter, widget) : nullptr;
    if (!frame) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    const BoxLook look{frame->rect.width(),   frame->rect.height(),      quint32(frame->state),
                       frame->lineWidth,      frame->midLineWidth,       quint32(frame->features),
                       int(frame->direction), frame->palette.cacheKey(), ratio};
    auto found = drawn_.constFind(look);
    if (found == drawn_.cend()) {
        // A full cache is emptied rather than trimmed. That invalidates `found`, which is set
        // again by the insert below before it is read.
        if (drawn_.size() >= kMaxLooks) {
            drawn_.clear();
        }
        // The pixmap is sized in device pixels but painted in logical ones: a 100 by 21 box at
        // ratio 2 gets 200 by 42 pixels.
        QPixmap pixmap(frame->rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and what the rounded frame leaves uncovered must
        // let the window show through.
        pixmap.fill(Qt::transparent);
        QStyleOptionFrame atOrigin(*frame);
        // The look holds no position, so the box is drawn at the origin and placed only when it is
        // copied.
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QPainter cachePainter(&pixmap);
        QProxyStyle::drawPrimitive(element, &atOrigin, &cachePainter, widget);
        cachePainter.end();
        found = drawn_.insert(look, pixmap);
    }
    painter->drawPixmap(frame->rect.topLeft(), *found);
}

// Hashes the same fields that the defaulted operator== compares; a field added to BoxLook belongs
// here too.
size_t qHash(const FrameCacheStyle::BoxLook& look, size_t seed) {
    return qHashMulti(seed, look.width, look.height, look.state, look.lineWidth, look.midLineWidth,
                      look.features, look.direction, look.palette, look.ratio);
}

bool installFrameCacheStyle() {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // QApplication takes ownership of the style.
    QApplication::setStyle(new FrameCacheStyle);
    return true;
}

} // namespace cw
