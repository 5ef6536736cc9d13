/*
 * Swaps in a Qt message handler for the whole process that drops one kind of warning and hands the
 * rest to the handler it replaced.
 */
#include "services/font_warnings.h"

#include <QString>
#include <QtGlobal>

namespace cw {
namespace {

QtMessageHandler previousHandler = nullptr;

bool isFallbackFontWarning(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    // Qt says it in the default category, as a warning.
    return type == QtWarningMsg &&
           (context.category == nullptr || qstrcmp(context.category, "default") == 0) &&
           message.trimmed().startsWith(QLatin1String("OpenType support missing for "));
}

void filterFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (isFallbackFontWarning(type, context, message)) {
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

void installFontWarningFilter() {
    // The initialiser of the static runs once: a second install would store filterFontWarnings as
    // its own previousHandler, and it would call itself without end.
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(filterFontWarnings);
        return true;
    }();
    (void)installed;
}

} // namespace cw
