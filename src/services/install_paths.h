#pragma once

#include <QString>

namespace cw {

// The data folder (<prefix>/share/cratewise), found from the executable's folder by the path
// between the two that the build was configured with; the build tree has the same shape
// (build/bin beside build/share/cratewise).
QString installFolder();

} // namespace cw
