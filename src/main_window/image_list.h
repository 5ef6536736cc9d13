#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace cw {

// The toolbar's picture list: fourteen pictures numbered from 1, each drawn for 24 by 22
// pixels on a transparent ground, so the toolbar's face shows through where nothing is drawn.
// They are vector drawings, so they stay sharp at any screen scale.
class ImageList {
public:
    static constexpr int kCount = 14;

    int count() const { return kCount; }
    QSize imageSize() const { return QSize(24, 22); }

    // The resource that holds picture `number`; empty outside 1..count().
    QString resourcePath(int number) const;
    // Picture `number`; a null icon outside 1..count().
    QIcon picture(int number) const;
};

// The main window's picture list.
const ImageList& ImageList1();

} // namespace cw
