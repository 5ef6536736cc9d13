/*
 * Decodes the C library's error text from the local encoding and lower-cases it.
 */
#include "store/db_error.h"

#include <cstring>

namespace cw {

QString systemErrorText(int err) {
    return QString::fromLocal8Bit(std::strerror(err)).toLower();
}

} // namespace cw
