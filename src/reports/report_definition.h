#pragma once

#include "reports/report_template.h"
#include "store/catalogue_schema.h"
#include "store/report_sql.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace cw {

// A report definition file (".rpt") is UTF-8 text, one "key: value" a line; blank lines and
// lines starting with "#" are ignored. Keys:
//
//   format: 1                          required; the only format there is
//   title: Albums by Artist            required
//   sort: Artist, Title                required; one to four field names, ascending
//   group: Artist                      optional; must be the first sort field
//   group-header: {group} | {albums}   optional, only with group: left part | right part
//                                      ("{group} | {albums}" when not given)
//   group-footer: Albums: {count}      optional, only with group; none when not given
//   column: Title | Title | 55         one to twelve: field | header | width in millimetres,
//   column: Value | Value | 16 | right   optionally "| left" or "| right"
//   page-header: {title} | {date}      optional: left part | right part (as shown when not
//                                      given)
//   page-footer: Page {page} of {pages}  optional, centred (as shown when not given)
//   report-footer: Albums in all: {count}  optional (as shown when not given)
//   empty: There are no albums in the catalogue.  optional: the text of an empty report
//
// A "|" always separates parts, so header texts cannot hold one. Sort and group fields are
// checked against the table's fields, never put into a query as written.
//
// Field names are the columns of Alblums (any case). Texts may hold placeholders in braces;
// "{{" and "}}" stand for the braces themselves. Which placeholders a key may use is checked:
// {title}, {date}, {page} and {pages} in the page header and footer; {group}, {count} and
// {albums} ("1 album", "12 albums") in the group's header and footer; {title}, {count} and
// {albums} in the report footer.

enum class ColumnAlign { Left, Right };

struct ReportColumn {
    Field field = Field::Title;
    QString header;
    int widthMm = 0;
    ColumnAlign align = ColumnAlign::Left;
};

struct ReportDefinition {
    QString title;
    std::vector<Field> sortFields;
    std::optional<Field> groupField;
    TemplateText groupHeader;
    TemplateText groupHeaderRight;
    TemplateText groupFooter; // empty: no footer line
    std::vector<ReportColumn> columns;
    TemplateText pageHeaderLeft;
    TemplateText pageHeaderRight;
    TemplateText pageFooter;
    TemplateText reportFooter;
    QString emptyText;
};

inline constexpr int kMaxSortFields = 4;
inline constexpr int kMaxColumns = 12;
inline constexpr int kMinColumnWidthMm = 5;
inline constexpr int kMaxColumnWidthMm = 300;
inline constexpr qsizetype kMaxDefinitionBytes = 64 * 1024;

struct DefinitionProblem {
    int line = 0; // 1-based; 0 when the problem is the file as a whole
    QString what;
    // "line 7: unknown field "Artst" ..." or just what is wrong.
    QString describe() const;
};

struct ParsedDefinition {
    std::optional<ReportDefinition> definition; // set exactly when there is no problem
    DefinitionProblem problem;
};

// Reads a definition from its bytes. Never throws; anything it cannot use is a problem.
ParsedDefinition parseReportDefinition(QByteArrayView text);

// Reads and parses the file. On failure, error is a sentence naming the file and what is
// wrong with it (the line where there is one).
std::optional<ReportDefinition> loadReportDefinition(const QString& path, QString* error);

// The field of that name (any case), if Alblums has one.
std::optional<Field> fieldByName(QStringView name);

// What the report's queries need of it: its sort fields and its group.
inline report_sql::ReportOrder orderOf(const ReportDefinition& definition) {
    return {definition.sortFields, definition.groupField};
}

} // namespace cw
