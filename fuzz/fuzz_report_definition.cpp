// Feeds arbitrary bytes to the report definition parser. Every input either gives a
// definition that keeps the format's promises or a problem that says what is wrong; nothing
// crashes, hangs or reads out of bounds.
//   fuzz_report_definition -dict=fuzz/report_definition.dict CORPUS resources/report
#include "reports/report_definition.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

QString fill(cw::Placeholder p) {
    return QStringLiteral("<%1>").arg(int(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const cw::ParsedDefinition parsed = cw::parseReportDefinition(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed.definition) {
        require(!parsed.problem.what.isEmpty());
        require(parsed.problem.line >= 0);
        (void)parsed.problem.describe();
        return 0;
    }
    const cw::ReportDefinition& d = *parsed.definition;
    require(!d.title.isEmpty());
    require(!d.sortFields.empty() && int(d.sortFields.size()) <= cw::kMaxSortFields);
    require(!d.columns.empty() && int(d.columns.size()) <= cw::kMaxColumns);
    for (const cw::ReportColumn& c : d.columns) {
        require(cw::fieldIndex(c.field) >= 0 && cw::fieldIndex(c.field) < cw::kFieldCount);
        require(c.widthMm >= cw::kMinColumnWidthMm && c.widthMm <= cw::kMaxColumnWidthMm);
    }
    for (cw::Field f : d.sortFields) {
        require(cw::fieldIndex(f) >= 0 && cw::fieldIndex(f) < cw::kFieldCount);
    }
    if (d.groupField) {
        require(*d.groupField == d.sortFields.front());
    }
    for (const cw::TemplateText* t :
         {&d.groupHeader, &d.groupHeaderRight, &d.groupFooter, &d.pageHeaderLeft,
          &d.pageHeaderRight, &d.pageFooter, &d.reportFooter}) {
        (void)t->render(fill);
    }
    return 0;
}
