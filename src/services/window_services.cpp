/*
 * Turns integers into decimal message text; zero counts as non-negative, giving " 0".
 */
#include "services/window_services.h"

namespace cw {

QString signedNumberText(long long n) {
    return n >= 0 ? QStringLiteral(" ") + QString::number(n) : QString::number(n);
}

QString plainNumberText(long long n) {
    return QString::number(n);
}

} // namespace cw
