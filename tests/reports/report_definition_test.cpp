/*
 * Checks how report definitions are read: text made of "key: value" lines that says how a report
 * is sorted, grouped and laid out. Text goes straight to parseReportDefinition, which yields
 * either a definition or a problem with a line and a description; files go through
 * loadReportDefinition, which turns a failure into one sentence naming the path. Many refused
 * inputs are the valid kMinimal with one bad line added. Templates are compared after render has
 * filled them with fixed values.
 */
#include "reports/report_definition.h"
#include "support/test_support.h"

#include "qt_printers.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

const QByteArray kMinimal = "format: 1\n"
                            "title: Albums\n"
                            "sort: Title\n"
                            "column: Title | Title | 50\n";

// Gives each placeholder a different value, so the result shows which placeholders a template
// holds and where. Count and Albums share the 7 but stay apart: "{count} by {group}" gives "7 by
// G", "{albums}" gives "7 albums".
QString render(const TemplateText& t) {
    return t.render([](Placeholder p) {
        switch (p) {
        case Placeholder::Title:
            return QStringLiteral("T");
        case Placeholder::Date:
            return QStringLiteral("D");
        case Placeholder::Page:
            return QStringLiteral("3");
        case Placeholder::Pages:
            return QStringLiteral("9");
        case Placeholder::Group:
            return QStringLiteral("G");
        case Placeholder::Count:
            return QStringLiteral("7");
        case Placeholder::Albums:
            return QStringLiteral("7 albums");
        }
        return QString();
    });
}

TEST(ReportDefinition, ReadsEveryKey) {
    // Mixes the forms the reader has to accept: a byte order mark ahead of a comment, CRLF and LF
    // line ends, a blank line, spaces around keys and values, field names in mixed case, and a
    // last line with no newline.
    const QByteArray text = "\xEF\xBB\xBF# a comment\r\n"
                            "format: 1\r\n"
                            "\n"
                            "  title :  Albums by Artist  \n"
                            "sort: artist ,Title\n"
                            "group: ARTIST\n"
                            "group-header: Artist: {group} | {albums}\n"
                            "group-footer: {count} by {group}\n"
                            "column: Title | Title | 55\n"
                            "column: YearRecorded | Year | 12 | RIGHT\n"
                            "column: Label |  | 30 | left\n"
                            "page-header: {title} {{draft}} | {date}\n"
                            "page-footer: Page {page} of {pages}\n"
                            "report-footer: In all: {count}\n"
                            "empty: Nothing to show.";
    const ParsedDefinition parsed = parseReportDefinition(text);
    ASSERT_TRUE(parsed.definition) << parsed.problem.describe().toStdString();
    const ReportDefinition& d = *parsed.definition;
    EXPECT_EQ(d.title, QStringLiteral("Albums by Artist"));
    EXPECT_EQ(d.sortFields, (std::vector<Field>{Field::Artist, Field::Title}));
    ASSERT_TRUE(d.groupField);
    EXPECT_EQ(*d.groupField, Field::Artist);
    EXPECT_EQ(render(d.groupHeader), QStringLiteral("Artist: G"));
    EXPECT_EQ(render(d.groupHeaderRight), QStringLiteral("7 albums"));
    EXPECT_EQ(render(d.groupFooter), QStringLiteral("7 by G"));
    ASSERT_EQ(d.columns.size(), 3u);
    EXPECT_EQ(d.columns[1].field, Field::YearRecorded);
    EXPECT_EQ(d.columns[1].header, QStringLiteral("Year"));
    EXPECT_EQ(d.columns[1].widthMm, 12);
    EXPECT_EQ(d.columns[1].align, ColumnAlign::Right);
    // An empty part between two bars is a column without a heading, not a missing part. QString
    // compares a null and an empty string as equal, so either passes.
    EXPECT_EQ(d.columns[2].header, QString());
    EXPECT_EQ(d.columns[2].align, ColumnAlign::Left);
    // A doubled brace stands for one literal brace, so {{draft}} comes out as {draft} and is not
    // looked up as a placeholder, while {title} in the same part is filled in.
    EXPECT_EQ(render(d.pageHeaderLeft), QStringLiteral("T {draft}"));
    EXPECT_EQ(render(d.pageHeaderRight), QStringLiteral("D"));
    EXPECT_EQ(render(d.pageFooter), QStringLiteral("Page 3 of 9"));
    EXPECT_EQ(render(d.reportFooter), QStringLiteral("In all: 7"));
    EXPECT_EQ(d.emptyText, QStringLiteral("Nothing to show."));
}

TEST(ReportDefinition, FillsDefaultsForOptionalKeys) {
    const ParsedDefinition parsed =
        parseReportDefinition("format: 1\ntitle: Albums\nsort: Artist\ngroup: Artist\n"
                              "column: Title | Title | 50\n");
    ASSERT_TRUE(parsed.definition) << parsed.problem.describe().toStdString();
    const ReportDefinition& d = *parsed.definition;
    // With a group but no group-header key, the header falls back to the group's value on the left
    // and the album count on the right.
    EXPECT_EQ(render(d.groupHeader), QStringLiteral("G"));
    EXPECT_EQ(render(d.groupHeaderRight), QStringLiteral("7 albums"));
    // Unlike the header, the group footer has no default text: its template stays empty when the
    // key is left out.
    EXPECT_TRUE(d.groupFooter.isEmpty());
    EXPECT_EQ(render(d.pageHeaderLeft), QStringLiteral("T"));
    EXPECT_EQ(render(d.pageHeaderRight), QStringLiteral("D"));
    EXPECT_EQ(render(d.pageFooter), QStringLiteral("Page 3 of 9"));
    EXPECT_EQ(d.emptyText, QStringLiteral("There are no albums in the catalogue."));
}

// One refused text and the problem expected for it. The text is a QByteArray because some cases
// hold a zero byte or bytes that are not UTF-8.
struct BadCase {
    const char* name;
    QByteArray text;
    // Counted from 1; 0 stands for a fault of the whole text, such as a missing key or too large a
    // size, which belongs to no single line.
    int line;
    const char* what; // a part of the description
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of BadCase.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportDefinitionRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(ReportDefinitionRefuses, NamesTheLineAndTheFault) {
    const BadCase& c = GetParam();
    const ParsedDefinition parsed = parseReportDefinition(c.text);
    ASSERT_FALSE(parsed.definition);
    EXPECT_EQ(parsed.problem.line, c.line);
    EXPECT_TRUE(parsed.problem.what.contains(QString::fromUtf8(c.what)))
        << parsed.problem.describe().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportDefinitionRefuses,
    ::testing::Values(
        BadCase{"NoColon", kMinimal + "just words\n", 5, "expected \"key: value\""},
        BadCase{"UnknownKey", "format: 1\nfooter: x\n", 2, "unknown key \"footer\""},
        BadCase{"UnknownSortField", "format: 1\ntitle: t\nsort: Artst\n", 3,
                "unknown field \"Artst\"; the fields are Alblum_ID, Artist"},
        BadCase{"UnknownColumnField", kMinimal + "column: Price | Price | 20\n", 5,
                "unknown field \"Price\""},
        BadCase{"UnknownGroupField", kMinimal + "group: Genre\n", 5, "unknown field \"Genre\""},
        BadCase{"SqlAsFieldName", "format: 1\ntitle: t\nsort: Title; DROP TABLE Alblums\n", 3,
                "unknown field"},
        BadCase{"EmptySortField", "format: 1\ntitle: t\nsort: Title,,Artist\n", 3,
                "a field name is missing"},
        BadCase{"SortTwice", "format: 1\ntitle: t\nsort: Title, title\n", 3, "sorted on twice"},
        BadCase{"TooManySortFields", "sort: Title, Artist, Label, Value, Notes\n", 1,
                "at most 4 sort fields"},
        BadCase{"DuplicateKey", kMinimal + "title: Again\n", 5, "\"title\" is given twice"},
        BadCase{"EmptyValue", "format: 1\ntitle:   \n", 2, "\"title\" needs a value"},
        BadCase{"LaterFormat", "format: 2\n", 1, "format \"2\" is not one this version reads"},
        BadCase{"ColumnTooFewParts", kMinimal + "column: Title | 50\n", 5,
                "a column is \"field | header | width\""},
        BadCase{"ColumnTooManyParts", kMinimal + "column: Title | T | 50 | left | x\n", 5,
                "a column is"},
        BadCase{"WidthNotANumber", kMinimal + "column: Label | Label | wide\n", 5,
                "the width \"wide\" is not a whole number of millimetres from 5 to 300"},
        BadCase{"WidthWithUnit", kMinimal + "column: Label | Label | 30mm\n", 5, "the width"},
        BadCase{"WidthNegative", kMinimal + "column: Label | Label | -30\n", 5, "the width"},
        BadCase{"WidthTooSmall", kMinimal + "column: Label | Label | 4\n", 5, "the width"},
        BadCase{"WidthTooLarge", kMinimal + "column: Label | Label | 301\n", 5, "the width"},
        BadCase{"BadAlignment", kMinimal + "column: Label | Label | 30 | centre\n", 5,
                "the alignment \"centre\""},
        BadCase{"UnknownPlaceholder", kMinimal + "page-footer: Page {page} of {total}\n", 5,
                "{total} cannot be used in \"page-footer\""},
        BadCase{"PlaceholderNotAllowedHere", kMinimal + "page-header: {count}\n", 5,
                "{count} cannot be used in \"page-header\""},
        BadCase{"UnclosedBrace", kMinimal + "page-footer: Page {page\n", 5,
                "a \"{\" without its \"}\""},
        BadCase{"StrayClosingBrace", kMinimal + "report-footer: total}\n", 5,
                "a \"}\" without its \"{\""},
        BadCase{"PageHeaderThreeParts", kMinimal + "page-header: a | b | c\n", 5,
                "a page header is"},
        BadCase{"GroupHeaderThreeParts",
                "format: 1\ntitle: t\nsort: Artist\ngroup: Artist\ngroup-header: a | b | c\n", 5,
                "a group header is"},
        BadCase{"AlbumsInPageFooter", kMinimal + "page-footer: {albums}\n", 5,
                "{albums} cannot be used in \"page-footer\""},
        BadCase{"GroupNotFirstSortField", kMinimal + "group: Artist\n", 5,
                "the group field must be the first sort field"},
        BadCase{"GroupFooterWithoutGroup", kMinimal + "group-footer: {count}\n", 5,
                "needs a \"group\""},
        BadCase{"NotUtf8", kMinimal + "title2\xFF: x\n", 5, "not valid UTF-8"},
        BadCase{"ControlCharacter", QByteArray("format: 1\ntitle: a\0b\n", 21), 2,
                "control character"},
        BadCase{"MissingFormat", "title: t\nsort: Title\ncolumn: Title | T | 50\n", 0,
                "the key \"format\" is missing"},
        BadCase{"MissingTitle", "format: 1\nsort: Title\ncolumn: Title | T | 50\n", 0,
                "the key \"title\" is missing"},
        BadCase{"MissingSort", "format: 1\ntitle: t\ncolumn: Title | T | 50\n", 0,
                "the key \"sort\" is missing"},
        BadCase{"MissingColumn", "format: 1\ntitle: t\nsort: Title\n", 0,
                "the key \"column\" is missing"},
        BadCase{"EmptyFile", "", 0, "the key \"format\" is missing"},
        BadCase{"TooLarge", QByteArray(kMaxDefinitionBytes + 1, '#'), 0, "larger than 64 KB"}));

// Fills the columns up to kMaxColumns, then adds one more. A field may be repeated, so the added
// lines are valid in themselves and the count alone decides.
TEST(ReportDefinition, RefusesATwelfthColumnAndMore) {
    QByteArray text = kMinimal;
    // Starts at 1 because kMinimal already has one column.
    for (int i = 1; i < kMaxColumns; ++i) {
        text += "column: Label | L | 10\n";
    }
    EXPECT_TRUE(parseReportDefinition(text).definition);
    text += "column: Label | L | 10\n";
    const ParsedDefinition parsed = parseReportDefinition(text);
    ASSERT_FALSE(parsed.definition);
    EXPECT_EQ(parsed.problem.line, 4 + kMaxColumns);
}

TEST(ReportDefinition, LoadNamesTheFileAndTheLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.rpt"));
    test::writeAll(path, kMinimal + "sort2: x\n");
    QString error;
    EXPECT_FALSE(loadReportDefinition(path, &error));
    // A fault in the content reads "cannot be used" and carries the line; a file that could not be
    // read at all reads "cannot be read" and has no line, as in the next test.
    EXPECT_EQ(error, QStringLiteral("The report definition \"%1\" cannot be used: line 5: "
                                    "unknown key \"sort2\".")
                         .arg(path));
}

TEST(ReportDefinition, LoadNamesAMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.rpt"));
    QString error;
    EXPECT_FALSE(loadReportDefinition(path, &error));
    EXPECT_EQ(error, QStringLiteral("The report definition \"%1\" cannot be read: no such file "
                                    "or directory.")
                         .arg(path));
}

// What is put under a definition's name: each is refused at once (a named pipe with no writer
// would block an ordinary open for ever) with what it is, or read through its link.
TEST(ReportDefinition, LoadRefusesWhatIsNotAFileAndFollowsLinks) {
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("real.rpt"));
    test::writeAll(regular, kMinimal);
    const QString fifo = dir.filePath(QStringLiteral("fifo.rpt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.rpt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString socketPath = dir.filePath(QStringLiteral("socket.rpt"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sun_path is a small fixed array, so a long temporary folder name stops the test before the
    // copy could overrun it. The strict comparison leaves a zero byte from address{} to end the
    // path.
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QString large = dir.filePath(QStringLiteral("large.rpt"));
    // Over the limit by the length of kMinimal. It starts with a valid definition and goes on as a
    // comment, so only the size can be the reason to refuse it.
    test::writeAll(large, kMinimal + QByteArray(kMaxDefinitionBytes, '#'));
    struct Link {
        const char* name;
        QString target;
    };
    // /dev/zero has no end, so reading it through the link until the last byte would never finish.
    // The target gone.rpt is not created; a symbolic link can be made without it.
    for (const Link& l : {Link{"to-file.rpt", regular}, Link{"to-fifo.rpt", fifo},
                          Link{"to-device.rpt", QStringLiteral("/dev/zero")},
                          Link{"dangling.rpt", dir.filePath(QStringLiteral("gone.rpt"))}}) {
        ASSERT_TRUE(QFile::link(l.target, dir.filePath(QLatin1String(l.name)))) << l.name;
    }
    struct Case {
        QString path;
        QString reason; // null: read
    };
    // A link is judged by what it leads to, but the message names the path that was asked for. A
    // dangling link gets its own reason with the target in it, unlike the plain "no such file or
    // directory" for a path where nothing stands.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("to-file.rpt")), QString()},
        {fifo, "cannot be read: it is a named pipe (FIFO), not a file."},
        {dir.filePath(QStringLiteral("to-fifo.rpt")),
         "cannot be read: it is a named pipe (FIFO), not a file."},
        {QStringLiteral("/dev/null"), "cannot be read: it is a character device, not a file."},
        {dir.filePath(QStringLiteral("to-device.rpt")),
         "cannot be read: it is a character device, not a file."},
        {folder, "cannot be read: it is a folder, not a file."},
        {socketPath, "cannot be read: it is a socket, not a file."},
        {dir.filePath(QStringLiteral("dangling.rpt")),
         QStringLiteral("cannot be read: it is a link to \"%1\", which does not exist.")
             .arg(dir.filePath(QStringLiteral("gone.rpt")))},
        {large, "cannot be used: the file is larger than 64 KB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        const auto d = loadReportDefinition(c.path, &error);
        if (c.reason.isNull()) {
            ASSERT_TRUE(d) << error.toStdString();
            EXPECT_EQ(d->title, QStringLiteral("Albums"));
            continue;
        }
        EXPECT_FALSE(d);
        // Both values go into one arg call, which fills %1 and %2 in a single pass; a percent sign
        // and digit in the path is then not taken for a marker.
        EXPECT_EQ(error, QStringLiteral("The report definition \"%1\" %2").arg(c.path, c.reason));
    }
    ::close(sock);
}

// Reads two report definitions from the folder in CW_SOURCE_REPORT_DIR, which must be defined at
// compile time. A change to the parser or to either definition that sets them at odds shows up
// here.
TEST(ReportDefinition, TheShippedDefinitionsRead) {
    const QString folder = QStringLiteral(CW_SOURCE_REPORT_DIR);
    for (const char* name : {"cw data screen by artist.rpt", "cw datascreen by title.rpt"}) {
        QString error;
        const auto d = loadReportDefinition(QDir(folder).filePath(QLatin1String(name)), &error);
        ASSERT_TRUE(d) << error.toStdString();
    }
}

} // namespace
} // namespace cw
