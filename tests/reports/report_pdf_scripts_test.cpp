// Names in other scripts reach a report saved as PDF as text, not as blanks: the fonts that
// drew them are embedded and map back to the characters, as pdftotext reads them.
#include "report_fixture.h"
#include "reports/report_control.h"
#include "reports/report_output_window.h"
#include "services/fonts.h"
#include "support/recording_window_services.h"

#include <QGlyphRun>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace cw {
namespace {

// The output of a poppler tool run on the file, or an empty string when it cannot run.
QString popplerOutput(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        return QString();
    }
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext gives Arabic as the presentation forms the glyphs were drawn with, between
// direction marks; compatibility normalisation gives the letters as they were typed.
QString comparable(QString text) {
    static const QRegularExpression directionMarks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    return text.remove(directionMarks).normalized(QString::NormalizationForm_KC);
}

// A name in each script the long-tail benchmark catalogue writes, and the scripts users have
// met as boxes: Thai, Devanagari and Tamil.
struct ScriptName {
    const char* script;
    QString name;
    bool inPdfText = true; // Qt's PDF writer maps back only the first 65,536 characters
};
const ScriptName kScriptNames[] = {
    {"Latin", QStringLiteral("Velvet Sparrows")},
    {"Accented", QStringLiteral("Sigur Rós Dvořák")},
    {"Cyrillic", QStringLiteral("Кино Земфира")},
    {"Greek", QStringLiteral("Μίκης Θεοδωράκης")},
    {"Chinese", QStringLiteral("王菲")},
    {"Japanese", QStringLiteral("サカナクション")},
    {"Korean", QStringLiteral("김민수 아이유")},
    {"Arabic", QStringLiteral("فيروز")},
    {"Hebrew", QStringLiteral("עומר אדם")},
    {"Devanagari", QStringLiteral("लता मंगेशकर")},
    {"Devanagari, a vowel drawn before its consonant", QStringLiteral("रवि शंकर")},
    {"Thai", QStringLiteral("บุษบา ธงไชย")},
    {"Tamil", QStringLiteral("இளையராஜா")},
    {"Emoji", QStringLiteral("Fire 🔥 Band"), false},
};

// The glyphs text is drawn with in font, fallback fonts and shaping included; glyph 0 is the
// box a font draws for a character it lacks.
QList<quint32> drawnGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs << run.glyphIndexes();
    }
    return glyphs;
}

TEST(ScriptsOnScreen, EveryScriptIsDrawnInTheFormsAndTheReportsFonts) {
    for (const QFont& font : {formFont(), layoutFont(QStringLiteral("Arial"), 10, false),
                              layoutFont(QStringLiteral("Arial"), 10, true)}) {
        for (const ScriptName& s : kScriptNames) {
            const QList<quint32> glyphs = drawnGlyphs(s.name, font);
            EXPECT_FALSE(glyphs.isEmpty()) << s.script;
            EXPECT_FALSE(glyphs.contains(0u))
                << s.script << " in " << font.family().toStdString() << " has a box";
        }
    }
}

class ReportPdfScripts : public ::testing::Test {
protected:
    // The report by artist over the albums, saved as PDF; its path, or empty on failure.
    QString savedReport(const std::vector<test::Album>& albums) {
        const QString catalogue = dir_.filePath(QStringLiteral("Cratewise Data.cwf"));
        test::makeCatalogue(catalogue, albums);
        control_ = std::make_unique<ReportControl>(
            services_,
            ReportControl::Settings{QStringLiteral("cw data screen by artist.rpt"),
                                    test::shippedReportFolder(), QStringLiteral("Out"), 100, 100,
                                    490, 300},
            [catalogue] { return catalogue; }, &parent_);
        ReportOutputWindow* window = control_->run();
        const QString pdf = dir_.filePath(QStringLiteral("report.pdf"));
        if (window == nullptr || !window->savePdf(pdf)) {
            return QString();
        }
        return pdf;
    }

    QTemporaryDir dir_;
    RecordingWindowServices services_;
    QWidget parent_;
    std::unique_ptr<ReportControl> control_;
};

TEST_F(ReportPdfScripts, JapaneseArabicAccentedAndEmojiNamesComeOutAsText) {
    // Artists head their groups, titles fill the rows: both roles' fonts are checked.
    const QStringList names = {
        QStringLiteral("坂本龍一"),       QStringLiteral("宇多田ヒカル"),
        QStringLiteral("王菲"),           QStringLiteral("فيروز"),
        QStringLiteral("Sigur Rós"),      QStringLiteral("Motörhead"),
        QStringLiteral("Coffee ☕ Songs"), QStringLiteral("Hearts ❤ and Stars ★"),
    };
    std::vector<test::Album> albums;
    for (const QString& name : names) {
        albums.push_back({name, name, "L", "Vinyl", "Jazz", "$5.00", 1990, {}});
    }
    const QString pdf = savedReport(albums);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty()) << "pdftotext is missing (poppler-utils)";
    const QString found = comparable(text);
    for (const QString& name : names) {
        EXPECT_EQ(found.count(comparable(name)), 2) << name.toStdString();
    }
}

TEST_F(ReportPdfScripts, EveryScriptComesBackFromThePdfsText) {
    std::vector<test::Album> albums;
    for (const ScriptName& s : kScriptNames) {
        albums.push_back({s.name, s.name, "L", "Vinyl", "Jazz", "$5.00", 1990, {}});
    }
    const QString pdf = savedReport(albums);
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty()) << "pdftotext is missing (poppler-utils)";
    const QString found = comparable(text);
    for (const ScriptName& s : kScriptNames) {
        if (s.inPdfText) {
            // As the group's header and in its row.
            EXPECT_EQ(found.count(comparable(s.name)), 2) << s.script;
        }
    }
}

// Emoji beyond the first 65,536 characters are drawn from an outline font that the PDF can
// embed. (Qt's PDF writer maps glyphs back to characters only within that first plane, so
// pdftotext cannot read these back; the page shows them all the same.)
TEST_F(ReportPdfScripts, EmojiAreDrawnFromAnEmbeddedOutlineFont) {
    const QString name = QStringLiteral("Guitar 🎸 Heroes");
    const QString pdf = savedReport({{name, name, "L", "CD", "Rock", "$5.00", 2001, {}}});
    ASSERT_FALSE(pdf.isEmpty());
    const QString fonts = popplerOutput(QStringLiteral("pdffonts"), {pdf});
    ASSERT_FALSE(fonts.isEmpty()) << "pdffonts is missing (poppler-utils)";
    static const QRegularExpression embeddedSymbola(
        QStringLiteral("^\\S*Symbola\\s.*\\byes\\s+\\S+\\s+yes\\b"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(embeddedSymbola.match(fonts).hasMatch()) << fonts.toStdString();
    EXPECT_TRUE(comparable(popplerOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
                    .contains(QStringLiteral("Guitar")));
}

} // namespace
} // namespace cw
