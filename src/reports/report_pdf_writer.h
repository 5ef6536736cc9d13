#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QIODevice;

namespace cw {

class ReportLayout;

// Writes pages first..last (0-based, inclusive) of a report laid out whole into a PDF on out,
// each page's paper fitted into the pages of paper. A long run of pages is cut into parts
// drawn side by side on threads of their own, each with its own connection and type, then
// joined into one file. progress(pages done) is called on this thread a few times a second;
// when it returns false the job stops and this returns false. Throws std::runtime_error or
// DbError on a failure.
bool writeReportPdf(const ReportLayout& layout, QIODevice& out, int first, int last,
                    const QPageLayout& paper, const std::function<bool(int)>& progress);

} // namespace cw
