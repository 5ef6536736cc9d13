#pragma once

#include <QFont>

namespace cw {

// The layouts name Windows fonts; each maps to an installed family of the same metrics
// ("Arial", "MS Sans Serif" and "System" to Liberation Sans).
QFont layoutFont(const QString& windowsFamily, double pointSize, bool bold);

} // namespace cw
