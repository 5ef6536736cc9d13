/*
 * Builds the fonts for the layouts: a family name is mapped, then followed by fallbacks, and
 * formFont() is one fixed use of that.
 */
#include "services/fonts.h"

#include <QStringList>

namespace cw {

QFont layoutFont(const QString& windowsFamily, double pointSize, bool bold) {
    QFont font;
    const QString family = windowsFamily == QLatin1String("Arial") ||
                                   windowsFamily == QLatin1String("MS Sans Serif") ||
                                   windowsFamily == QLatin1String("System")
                               ? QStringLiteral("Liberation Sans")
                               : windowsFamily;
    // Qt tries these in order, so the later families serve only where the first is not installed.
    font.setFamilies({family, QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("Sans Serif")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont formFont() {
    return layoutFont(QStringLiteral("MS Sans Serif"), 8.25, false);
}

} // namespace cw
