#pragma once

#include <QString>
#include <ostream>

// GoogleTest prints Qt strings as text, not as arrays of two-byte objects.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
