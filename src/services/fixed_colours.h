#pragma once

#include <QColor>
#include <QPalette>

namespace cw {

// The yellow the splash and the About box are painted in, and the splash's lighter one.
inline const QColor kYellow(255, 255, 0);
inline const QColor kLightYellow(255, 255, 128);

// `base` with a fixed light background and black text. A window that fixes its background
// fixes its text colour too, or a dark theme's light text lands on the yellow, unreadable.
// The button roles are left to the theme: a button paints its own face.
inline QPalette paletteOn(QPalette base, const QColor& background) {
    base.setColor(QPalette::Window, background);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? QColor(96, 96, 96) : QColor(Qt::black);
        base.setColor(group, QPalette::WindowText, text);
        base.setColor(group, QPalette::Text, text);
    }
    return base;
}

} // namespace cw
