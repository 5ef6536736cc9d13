#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

namespace cw {

// "1 album", "1,245,548 albums": a count of albums in a message, in the user's numbers.
inline QString albumCountText(std::int64_t n) {
    return n == 1 ? QStringLiteral("1 album")
                  : QStringLiteral("%1 albums").arg(QLocale().toString(qlonglong(n)));
}

} // namespace cw
