/*
 * Supplies the report tests with input and with ways to measure the result: catalogues filled with
 * chosen albums, definitions laid out over them, and counts of the lines and PDF pages that come
 * out. The path overload of layOut reads the file and hands its bytes to the other, which parses
 * them, builds the data source and fixes locale and date, so a layout does not vary with the
 * machine's settings.
 */
#include "report_fixture.h"

#include "store/catalogue_file.h"
#include "store/sqlite_database.h"
#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <stdexcept>

namespace cw::test {
namespace {

std::optional<QString> orNull(const QString& s) {
    // Tests isNull, not isEmpty: a default QString becomes NULL, while "" is stored as an empty
    // text.
    return s.isNull() ? std::nullopt : std::optional<QString>(s);
}

} // namespace

void makeCatalogue(const QString& path, const std::vector<Album>& albums) {
    createCatalogueFile(path);
    Database db = openCatalogue(path);
    Statement insert = db.prepare(
        "INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, Value, YearRecorded, "
        "DatePurchased) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // One transaction spans the whole batch; otherwise SQLite would commit each insert on its own,
    // which is slow for large fixtures.
    Transaction tx(db);
    for (const Album& a : albums) {
        insert.bind(1, orNull(a.artist))
            .bind(2, orNull(a.title))
            .bind(3, orNull(a.label))
            .bind(4, orNull(a.mediaType))
            .bind(5, orNull(a.musicType))
            .bind(6, orNull(a.value))
            .bind(8, orNull(a.datePurchased));
        if (a.year) {
            insert.bind(7, std::int64_t(*a.year));
        }
        insert.run();
    }
    tx.commit();
}

QString shippedReportFolder() {
    return QStringLiteral(CW_SOURCE_REPORT_DIR);
}

QString shippedArtistReport() {
    return QDir(shippedReportFolder()).filePath(QStringLiteral("cw data screen by artist.rpt"));
}

QString shippedTitleReport() {
    return QDir(shippedReportFolder()).filePath(QStringLiteral("cw datascreen by title.rpt"));
}

std::unique_ptr<ReportLayout> layOut(const QByteArray& definition, const QString& catalogue) {
    ParsedDefinition parsed = parseReportDefinition(definition);
    if (!parsed.definition) {
        throw std::runtime_error(parsed.problem.describe().toStdString());
    }
    // The source is built in its own statement because it reads the definition, which the next
    // statement moves away.
    auto source = std::make_unique<ReportSource>(catalogue, *parsed.definition);
    return std::make_unique<ReportLayout>(
        std::move(*parsed.definition), std::move(source),
        PageFormat::forLocale(QLocale(QLocale::English, QLocale::UnitedStates)), QDate(2026, 3, 3));
}

std::unique_ptr<ReportLayout> layOut(const QString& definitionPath, const QString& catalogue) {
    return layOut(readAll(definitionPath), catalogue);
}

std::vector<ReportLine> allLines(ReportLayout& layout) {
    std::vector<ReportLine> lines;
    for (int page = 0; page < layout.pageCount(); ++page) {
        const PageContent c = layout.content(page);
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    }
    return lines;
}

int pdfPageCount(const QString& path) {
    // Page objects are "/Type /Page"; the page tree is "/Type /Pages".
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
    // search.
    const QString pdf = QString::fromLatin1(readAll(path));
    int count = 0;
    for (auto it = page.globalMatch(pdf); it.hasNext(); it.next()) {
        ++count;
    }
    return count;
}

} // namespace cw::test
