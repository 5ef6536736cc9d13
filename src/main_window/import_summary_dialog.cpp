#include "main_window/import_summary_dialog.h"

#include "main_window/frm_data_ent.h"
#include "transfer/csv_columns.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cw {
namespace {

QString count(std::int64_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

} // namespace

QString ImportSummaryDialog::headline(const ImportSummary& s) {
    QStringList lines;
    lines << QStringLiteral("\"%1\": %2 to add.").arg(s.file, count(s.accepted, "album", "albums"));
    if (s.duplicates > 0) {
        lines << QStringLiteral("%1 already in the catalogue will be skipped.")
                     .arg(count(s.duplicates, "album", "albums"));
    }
    if (s.refused > 0) {
        lines << QStringLiteral("%1 refused and will not be imported.")
                     .arg(count(s.refused, "row is", "rows are"));
    }
    if (!s.ignoredColumns.isEmpty()) {
        lines
            << QStringLiteral("Columns not imported: %1.").arg(shownColumnNames(s.ignoredColumns));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ImportSummaryDialog::detailText(const ImportSummary& s) {
    QStringList lines;
    for (const RefusedRow& row : s.refusedRows) {
        lines << QStringLiteral("Line %1: %2.").arg(row.line).arg(row.reason);
    }
    const std::int64_t more = s.refused - std::int64_t(s.refusedRows.size());
    if (more > 0) {
        lines << QStringLiteral("... and %1 more %2.")
                     .arg(more)
                     .arg(more == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    }
    return lines.join(QLatin1Char('\n'));
}

ImportSummaryDialog::ImportSummaryDialog(const ImportSummary& summary, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImportSummary"));
    setWindowTitle(QStringLiteral("Import Albums"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(headline(summary), this);
    head->setObjectName(QStringLiteral("lblSummary"));
    head->setWordWrap(true);
    head->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(head);
    details_ = new QPlainTextEdit(detailText(summary), this);
    details_->setObjectName(QStringLiteral("txtRefused"));
    details_->setAccessibleName(QStringLiteral("Refused rows"));
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setVisible(summary.refused > 0);
    layout->addWidget(details_);
    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton(summary.accepted == 1
                                     ? QStringLiteral("&Import 1 Album")
                                     : QStringLiteral("&Import %1 Albums").arg(summary.accepted),
                                 QDialogButtonBox::AcceptRole);
    import_->setObjectName(QStringLiteral("btnImport"));
    import_->setEnabled(summary.accepted > 0);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    if (summary.accepted > 0) {
        import_->setDefault(true);
        import_->setFocus();
    } else {
        cancel_->setDefault(true);
        cancel_->setFocus();
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, summary.refused > 0 ? 360 : 140);
}

} // namespace cw
