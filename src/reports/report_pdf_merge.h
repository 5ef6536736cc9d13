#pragma once

#include <QIODevice>
#include <QString>
#include <vector>

namespace cw {

// Joins PDF files that QPdfWriter wrote, each a run of pages of one document, into one PDF on
// out: every object of each part is kept as written (its streams byte for byte) under a new
// number, and one page tree holds the parts' pages in order. Only for files Qt wrote here:
// throws std::runtime_error on anything else in them, and when a file cannot be read.
void mergeQtPdfs(const std::vector<QString>& parts, QIODevice& out, const QString& title,
                 const QString& creator);

} // namespace cw
