#pragma once

#include "reports/report_layout.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace cw::test {

// One album of a fixture catalogue; a null text is stored as NULL.
struct Album {
    QString artist;
    QString title;
    QString label;
    QString mediaType;
    QString musicType;
    QString value;
    std::optional<int> year;
    QString datePurchased;
};

// A new catalogue at path holding the albums, keys 1, 2, ... in order.
void makeCatalogue(const QString& path, const std::vector<Album>& albums);

// The folder of the report definitions as they ship.
QString shippedReportFolder();
QString shippedArtistReport();
QString shippedTitleReport();

// Lays the report of the definition at definitionPath out over the catalogue at path on US
// Letter, dated 3 March 2026.
std::unique_ptr<ReportLayout> layOut(const QString& definitionPath, const QString& catalogue);
std::unique_ptr<ReportLayout> layOut(const QByteArray& definition, const QString& catalogue);

// Every line of every page, in order.
std::vector<ReportLine> allLines(ReportLayout& layout);

// The number of pages in a PDF file, counted from its page objects.
int pdfPageCount(const QString& path);

} // namespace cw::test
