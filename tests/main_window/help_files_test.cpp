// The help window and the files it is given: only its own document and the files beside it,
// each a regular file of bounded size and weight, are read; nothing blocks or fills the memory.
#include "main_window/common_dialog.h"
#include "main_window/frm_data_ent.h"
#include "main_window/help_document.h"
#include "main_window/help_window.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// Repeats the opening text, writes "deep" in the middle and repeats the closing text. An empty
// closing text leaves every element open, so nested("<br>", "", 2) gives "<br><br>deep".
QString nested(const char* open, const char* close, int depth) {
    QString html;
    for (int i = 0; i < depth; ++i) {
        html += QLatin1String(open);
    }
    html += QStringLiteral("deep");
    for (int i = 0; i < depth; ++i) {
        html += QLatin1String(close);
    }
    return html;
}

// Wraps a body into a whole document with the "contents" anchor at its top.
QString page(const QString& body) {
    return QStringLiteral("<html><body><a name=\"contents\"></a><h1>Help</h1>%1</body></html>")
        .arg(body);
}

class HelpFilesTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QString& html) {
        test::writeAll(file(name), html.toUtf8());
    }

    // Help > Contents on this file: the box it shows, if any.
    QString showHelp(const QString& path) {
        services_.clearLog();
        dialog_.setHelpCommand(CommonDialog::HelpContents);
        dialog_.setHelpFile(path);
        dialog_.ShowHelp();
        return services_.boxes().isEmpty() ? QString() : services_.boxes().first().prompt;
    }

    QTemporaryDir dir_;
    RecordingWindowServices services_;
    CommonDialog dialog_{services_};
};

TEST_F(HelpFilesTest, WhatIsNoHelpDocumentIsRefusedAtOnceSayingWhatItIs) {
    // Opening a pipe that nobody writes to blocks, and reading /dev/zero never comes to an end.
    // Both have to be recognised by their kind before any reading, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.hlp")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(file("zero.hlp")).constData()), 0);
    ASSERT_EQ(::symlink("gone.hlp", QFile::encodeName(file("dangling.hlp")).constData()), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.hlp")));
    {
        QFile huge(file("huge.hlp"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(200LL * 1024 * 1024)); // sparse: no disk is used
    }
    // At the ninth table only 27 elements of this nesting are open, three for each level, so the
    // limit of 8 tables is passed well before the one of 64 elements and is the reason expected.
    write("tables.hlp", page(nested("<table><tr><td>", "</td></tr></table>", 20000)));
    write("spans.hlp", page(nested("<span>", "</span>", 20000)));
    QString cells = QStringLiteral("<table>");
    // Two cells in each of 2,500 rows make 5,000, above the limit of 4,000, although nothing is
    // nested deeply.
    for (int i = 0; i < 2500; ++i) {
        cells += QStringLiteral("<tr><td>a</td><td>b</td></tr>");
    }
    write("cells.hlp", page(cells + QStringLiteral("</table>")));
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo.hlp", "it is a named pipe (FIFO), not a file"},
        {"zero.hlp", "it is a character device, not a file"},
        {"folder.hlp", "it is a folder, not a file"},
        {"missing.hlp", "the file does not exist"},
        {"dangling.hlp", "it is a link to \"gone.hlp\", which does not exist"},
        {"huge.hlp", "it is larger than 2 MiB"},
        {"tables.hlp", "its tables are nested more than 8 deep"},
        {"spans.hlp", "its elements are nested more than 64 deep"},
        {"cells.hlp", "it holds more than 4,000 table cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prompt = showHelp(file(QString::fromLatin1(c.name)));
        EXPECT_TRUE(prompt.contains(file(QString::fromLatin1(c.name)))) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QString::fromLatin1(c.reason))) << prompt.toStdString();
        ASSERT_EQ(services_.boxes().size(), 1);
        EXPECT_EQ(services_.boxes().first().style, MsgExclamation);
        // The same dialog object serves all the cases, so a single accepted file would leave a
        // window behind and fail this for the later ones too.
        EXPECT_EQ(dialog_.helpWindow(), nullptr);
    }
}

// A help document that is a link to a regular file elsewhere is followed, and the files
// beside the link are the ones it may use.
TEST_F(HelpFilesTest, ALinkToARegularFileIsFollowed) {
    QTemporaryDir elsewhere;
    test::writeAll(elsewhere.filePath("real.html"),
                   page(QStringLiteral("<p>Linked in.</p><img src=\"pic.png\">")).toUtf8());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saved beside the link only; the folder of the real document has no such picture. Finding it
    // later therefore shows that names are looked up from the link's folder.
    ASSERT_TRUE(picture.save(file("pic.png")));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.filePath("real.html")).constData(),
                        QFile::encodeName(file("CW10.hlp")).constData()),
              0);
    EXPECT_TRUE(showHelp(file("CW10.hlp")).isEmpty());
    HelpWindow* help = dialog_.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Linked in.")));
    // A refused picture would have left a message here.
    EXPECT_TRUE(help->statusBar()->currentMessage().isEmpty())
        << help->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(help->browser()
                    ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")))
                    .isValid());
    help->close();
}

// Pictures and links that lead out of the help's folder, or to a file that is not a regular
// one, are refused and said in the status bar; the page itself shows.
TEST_F(HelpFilesTest, PicturesAndLinksOutsideTheHelpAreRefused) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("pipe.png")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(file("zero.png")).constData()), 0);
    // Four ways to a picture that must not be read: an absolute address of a device, a link inside
    // the folder that leads to one, a pipe inside the folder and a path up to the parent folder. A
    // check of the name alone would let the second and third through.
    write("CW10.hlp",
          page(QStringLiteral("<p>Pictures.</p><img src=\"file:///dev/zero\"><img src=\"zero.png\">"
                              "<img src=\"pipe.png\"><img src=\"../outside.png\">"
                              "<a href=\"file:///etc/passwd\">out</a>")));
    EXPECT_TRUE(showHelp(file("CW10.hlp")).isEmpty());
    HelpWindow* help = dialog_.helpWindow();
    ASSERT_NE(help, nullptr);
    HelpBrowser& browser = *help->browser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Pictures.")));
    for (const char* src : {"file:///dev/zero", "zero.png", "pipe.png", "../outside.png"}) {
        SCOPED_TRACE(src);
        // Cleared on each round, so the message found below belongs to this picture and not to the
        // one before.
        help->statusBar()->clearMessage();
        // A blank stands in for a refused picture, so the document does not read it itself.
        const QVariant picture =
            browser.loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(src)));
        EXPECT_EQ(picture.value<QImage>().size(), QSize(1, 1));
        EXPECT_TRUE(help->statusBar()->currentMessage().contains(QStringLiteral("not shown")))
            << help->statusBar()->currentMessage().toStdString();
    }
    const QUrl before = browser.source();
    // A refused link has to leave the page where it was, so the source is compared with the one
    // noted before.
    browser.setSource(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(browser.source(), before);
    EXPECT_TRUE(help->statusBar()->currentMessage().contains(QStringLiteral("outside the help")))
        << help->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(browser.toPlainText().contains(QStringLiteral("root:")));
    help->close();
}

TEST(HelpDocumentBounds, TheWeightOfTheHtmlIsMeasuredAsQtNestsIt) {
    struct Case {
        const char* name;
        QString html;
        bool refused;
    };
    QString manyRows = QStringLiteral("<table>");
    // 1,900 rows of two cells make 3,800, just under the limit of 4,000. As no cell or row is
    // closed, a count that ignored the implied end tags would see thousands of nested elements and
    // refuse it.
    for (int i = 0; i < 1900; ++i) {
        manyRows += QStringLiteral("<tr><td>a<td>b"); // end tags left out, as HTML allows
    }
    // Pairs on either side of a limit fix it exactly: 8 tables pass and 9 do not, 64 elements pass
    // and 65 do not. The other cases would be refused if the wrong things were counted: the 60
    // nested links stay below 64 only while the tags in comments and quoted titles are ignored,
    // and the 100 tags in the style sheet only because they are text there.
    const Case cases[] = {
        {"tables nested 8 deep", nested("<table><tr><td>", "</td></tr></table>", 8), false},
        {"tables nested 9 deep", nested("<table><tr><td>", "</td></tr></table>", 9), true},
        {"unclosed paragraphs and items", nested("<p><li>", "", 5000), false},
        {"void elements", nested("<br><img src=x><hr>", "", 5000), false},
        {"self-closed elements", nested("<span/>", "", 5000), false},
        {"elements nested 64 deep", nested("<b>", "</b>", 64), false},
        {"elements nested 65 deep", nested("<b>", "</b>", 65), true},
        {"tags in comments and quotes", nested("<!-- <b> --><a title=\"<b>\">", "</a>", 60), false},
        {"3800 cells", manyRows, false},
        {"tags in a style sheet", "<style>" + nested("<b>", "", 100) + "</style>", false},
    };
    for (const Case& c : cases) {
        // The function returns the reason for refusing, so an empty string means the document is
        // accepted.
        EXPECT_EQ(!htmlLayoutRefusal(c.html).isEmpty(), c.refused) << c.name;
    }
}

} // namespace
} // namespace cw
