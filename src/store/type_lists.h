#pragma once

#include <QStringList>

namespace cw {

// The media and music types the catalogue offers in its pick lists, in the order they are
// added. Other text is allowed: these are suggestions, not a rule of the file.
const QStringList& mediaTypes();
const QStringList& musicTypes();

} // namespace cw
