#pragma once

#include <QFont>

namespace cw {

// The layouts name Windows fonts; each maps to an installed family of the same metrics
// ("Arial", "MS Sans Serif" and "System" to Liberation Sans).
QFont layoutFont(const QString& windowsFamily, double pointSize, bool bold);

// The font a window's controls use where the layout names none: 8.25 point "MS Sans Serif",
// the font every box's size was made for. Inputs take it rather than the desktop's, which may
// be wider and would cut values off at the box's edge.
QFont formFont();

} // namespace cw
