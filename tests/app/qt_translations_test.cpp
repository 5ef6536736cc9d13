/*
 * Checks that installing Qt's translations for a locale changes the Cancel text that Qt itself
 * looks up, and that English and the C locale leave it alone. Installed translators belong to the
 * whole process, so they are removed after each locale and again after each test. The removal
 * finds only translators that are children of the application object.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Qt's dialogs ask for their buttons' texts in this context.
QString cancelButton() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

class QtTranslations : public ::testing::Test {
protected:
    void TearDown() override {
        // Back to English for the tests that follow in this process.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

TEST_F(QtTranslations, QtsOwnDialogsSpeakTheUsersLanguage) {
    ASSERT_EQ(cancelButton(), QStringLiteral("Cancel"));
    const struct {
        const char* locale;
        const char* cancel;
    } cases[] = {{"de_DE", "Abbrechen"}, {"fr_FR", "Annuler"}, {"ja_JP", "キャンセル"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(installQtTranslations(*QCoreApplication::instance(),
                                          QLocale(QString::fromLatin1(c.locale))))
            << c.locale << ": is qt6-translations-l10n installed?";
        EXPECT_EQ(cancelButton(), QString::fromUtf8(c.cancel)) << c.locale;
        // Without this the German translator would still be installed when French is tried, and
        // the result would no longer depend on one locale alone.
        TearDown();
    }
}

TEST_F(QtTranslations, EnglishAndUnknownLocalesKeepQtsEnglish) {
    for (const char* locale : {"en_US", "C"}) {
        installQtTranslations(*QCoreApplication::instance(), QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(cancelButton(), QStringLiteral("Cancel")) << locale;
        TearDown();
    }
}

} // namespace
} // namespace cw
