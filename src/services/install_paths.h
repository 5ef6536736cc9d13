#pragma once

#include <QString>

namespace cw {

// <prefix>/share/cratewise, found from the executable at <prefix>/bin; the build tree has the
// same shape (build/bin beside build/share/cratewise).
QString installFolder();

} // namespace cw
