#pragma once

#include <QLocale>

class QCoreApplication;

namespace cw {

// Loads Qt's own translations (its print, file and message dialogs and their buttons) for the
// locale and installs them in the application. Returns false when the locale has none, or
// when they are not installed (Debian's qt6-translations-l10n); Qt then speaks English.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

} // namespace cw
