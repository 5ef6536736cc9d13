#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace cw {

// The window layouts are given in twips, 15 to a pixel at 96 dots per inch; Qt scales these
// device-independent pixels on high-DPI screens.
constexpr int twips(int t) {
    return (t + 7) / 15;
}
constexpr QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
constexpr QSize twipsSize(int width, int height) {
    return QSize(twips(width), twips(height));
}
constexpr QPoint twipsPoint(int left, int top) {
    return QPoint(twips(left), twips(top));
}

} // namespace cw
