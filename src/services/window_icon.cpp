/*
 * Loads icons from compiled-in resources, registering them before the first lookup.
 */
#include "services/window_icon.h"

#include <QFile>

// Outside cw because Q_INIT_RESOURCE must not be used inside a namespace.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace cw {

QIcon resourceIcon(const QString& path) {
    static const bool ready = (initIconResources(), true);
    (void)ready;
    return QIcon(path);
}

QIcon cratewiseIcon() {
    return resourceIcon(QStringLiteral(":/icons/cratewise.svg"));
}

} // namespace cw
