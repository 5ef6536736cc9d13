#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

namespace cw {

// Fusion strokes each text box's rounded, antialiased frame on every repaint, and a move
// repaints every box: that was most of a move's painting. This style draws a box's panel and
// frame once per size, state and palette into a pixmap and copies it afterwards. Everything
// else, and any box whose drawing could depend on more than that, goes to Fusion as it is.
class FrameCacheStyle : public QProxyStyle {
    Q_OBJECT
public:
    FrameCacheStyle(); // over Fusion

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // What a box's panel and frame are drawn from.
    struct BoxLook {
        int width, height;
        quint32 state;
        int lineWidth, midLineWidth;
        quint32 features;
        int direction;
        qint64 palette;
        qreal ratio;
        friend bool operator==(const BoxLook&, const BoxLook&) = default;
    };

private:
    // A window holds a few sizes of box in a few states; a new palette or screen starts over.
    static constexpr int kMaxLooks = 64;
    mutable QHash<BoxLook, QPixmap> drawn_;
};

size_t qHash(const FrameCacheStyle::BoxLook& look, size_t seed = 0);

// Puts FrameCacheStyle over the application's style when that is Fusion (the style of a
// desktop without a Qt theme); another style, whose boxes may animate or look at the widget,
// is left as it is. True when the style was put in place.
bool installFrameCacheStyle();

} // namespace cw
