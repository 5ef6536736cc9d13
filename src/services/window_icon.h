#pragma once

#include <QIcon>

namespace cw {

// The small grey desktop computer: the program's icon and that of its main and Find windows.
QIcon cratewiseIcon();

// A picture from the program's resources, e.g. ":/icons/smiley.svg".
QIcon resourceIcon(const QString& path);

} // namespace cw
