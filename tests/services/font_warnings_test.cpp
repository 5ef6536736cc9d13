// Qt's warnings about fonts it falls back from stay off stderr; every other message passes.
#include "services/font_warnings.h"

#include <QFont>
#include <QStringList>
#include <QTextLayout>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace cw {
namespace {

QStringList& seen() {
    static QStringList messages;
    return messages;
}

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
    seen() << message;
}

void layOut(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

TEST(FontWarnings, FallbackWarningsAreDroppedAndOthersPass) {
    const QtMessageHandler before = qInstallMessageHandler(record);
    // Without the filter, Tamil in Liberation Sans draws the warning out of Qt.
    layOut(QStringLiteral("இளையராஜா"), QFont(QStringLiteral("Liberation Sans"), 11));
    const bool qtWarns = seen().join('\n').contains(QLatin1String("OpenType support missing"));
    seen().clear();

    installFontWarningFilter();
    layOut(QStringLiteral("இளையராஜா บุษบา"),
           QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold));
    layOut(QStringLiteral("लता मंगेशकर"), QFont(QStringLiteral("Liberation Sans"), 13));
    qWarning("The catalogue could not be read");
    qWarning("  OpenType support missing for \"Some Font\", script 11");
    EXPECT_EQ(seen(), QStringList{QStringLiteral("The catalogue could not be read")});
    qInstallMessageHandler(before);
    if (!qtWarns) {
        GTEST_SKIP() << "this Qt prints no fallback warning; only the filter was checked";
    }
}

} // namespace
} // namespace cw
