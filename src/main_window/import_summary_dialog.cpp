/*
 * Puts an import's summary into words and asks the user whether to go on. The static functions
 * make plain text from an ImportSummary and need no dialog; the constructor shows the text of
 * headline and detailText, while importedText words the outcome afterwards. The check box and the
 * Import button are tied through updateImportButton, which counts what would be stored. Once the
 * dialog has ended, choice() combines its result, the check box and readAs1252Chosen_. The summary
 * is held by reference, so it must outlive the dialog.
 */
#include "main_window/import_summary_dialog.h"

#include "main_window/frm_data_ent.h"
#include "transfer/csv_columns.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cw {
namespace {

// The words passed may carry the verb, so that it agrees with the number: "row is" and "rows are"
// give "1 row is" or "3 rows are". Zero takes the plural.
QString count(std::int64_t n, const char* one, const char* many) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2").arg(n).arg(QLatin1String(many));
}

// The choice goes by values, not rows: one row with two long values reads "1 row has values longer
// than their field", and only a single value in all gets the singular sentence.
QString longRowsLine(const ImportSummary& s) {
    if (s.longValues == 1) {
        return QStringLiteral("1 row has a value longer than its field (listed below).");
    }
    return QStringLiteral("%1 values longer than their field (listed below).")
        .arg(count(s.longRows, "row has", "rows have"));
}

} // namespace

QString ImportSummaryDialog::headline(const ImportSummary& s) {
    QStringList lines;
    // Both places are filled in one arg call, so a file name that itself contains "%2" is left as
    // it is.
    lines << QStringLiteral("\"%1\": %2 to add.").arg(s.file, count(s.accepted, "album", "albums"));
    if (s.encoding != TextEncoding::Utf8) {
        lines << QStringLiteral("Read as %1.").arg(encodingName(s.encoding));
    }
    if (s.duplicates > 0) {
        lines << QStringLiteral("%1 already in the catalogue will be skipped.")
                     .arg(count(s.duplicates, "album", "albums"));
    }
    if (s.refused > 0) {
        lines << QStringLiteral("%1 refused and will not be imported.")
                     .arg(count(s.refused, "row is", "rows are"));
    }
    if (s.longRows > 0) {
        lines << longRowsLine(s);
    }
    if (s.emptyRows > 0) {
        lines << QStringLiteral("%1 will be skipped.")
                     .arg(count(s.emptyRows, "empty row", "empty rows"));
    }
    if (!s.ignoredColumns.isEmpty()) {
        lines
            << QStringLiteral("Columns not imported: %1.").arg(shownColumnNames(s.ignoredColumns));
    }
    if (s.notUtf8) {
        lines << QStringLiteral("This file is not UTF-8; it reads as %1%2.")
                     .arg(encodingName(TextEncoding::Windows1252),
                          s.notUtf8Example.isEmpty()
                              ? QString()
                              : QStringLiteral(" (%1)").arg(s.notUtf8Example));
        if (s.utf8Rows > 0) {
            lines << utf8RowsWarning(s.utf8Rows);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString ImportSummaryDialog::detailText(const ImportSummary& s) {
    QStringList lines;
    auto refused = s.refusedRows.begin();
    auto longRow = s.longRowsListed.begin();
    while (refused != s.refusedRows.end() || longRow != s.longRowsListed.end()) {
        // When the long rows have run out, the loop's condition guarantees a refused one, so
        // neither branch reads past its list's end.
        if (longRow == s.longRowsListed.end() ||
            (refused != s.refusedRows.end() && refused->line < longRow->line)) {
            // The reason is filled in last, so a percent sign in it is not taken for a place to
            // fill.
            lines << QStringLiteral("Line %1: %2.").arg(refused->line).arg(refused->reason);
            ++refused;
        } else {
            lines << QStringLiteral("Line %1: %2.")
                         .arg(longRow->line)
                         .arg(longValuesText(longRow->values, s.shortened));
            ++longRow;
        }
    }
    // The lists may hold fewer rows than were counted. With 120 refused and 100 listed, the text
    // ends "... and 20 more rows."; when all are listed, nothing is added.
    const auto more = [&](std::int64_t n, const QString& what) {
        if (n > 0) {
            lines << QStringLiteral("... and %1%2.")
                         .arg(count(n, "more row", "more rows"),
                              what.isEmpty() ? QString() : QLatin1Char(' ') + what);
        }
    };
    more(s.refused - std::int64_t(s.refusedRows.size()), QString());
    more(s.longRows - std::int64_t(s.longRowsListed.size()),
         QStringLiteral("with values longer than their field"));
    return lines.join(QLatin1Char('\n'));
}

QString ImportSummaryDialog::importedText(const ImportSummary& s) {
    QStringList parts;
    parts << QStringLiteral("Imported %1 from \"%2\".")
                 .arg(count(s.accepted, "album", "albums"), s.file);
    // The count alone is not enough: it is also set before the user has chosen, when the check box
    // shows it as an offer.
    if (s.shortened && s.shortenedValues > 0) {
        parts << QStringLiteral("%1 shortened to fit %2 field.")
                     .arg(count(s.shortenedValues, "value was", "values were"),
                          s.shortenedValues == 1 ? QStringLiteral("its") : QStringLiteral("their"));
    }
    if (const std::int64_t refused = s.refusedInAll(); refused > 0) {
        parts << QStringLiteral("%1 refused.").arg(count(refused, "row was", "rows were"));
    }
    if (s.duplicates > 0) {
        parts << QStringLiteral("%1 already in the catalogue skipped.")
                     .arg(count(s.duplicates, "album", "albums"));
    }
    if (s.emptyRows > 0) {
        parts << QStringLiteral("%1 skipped.").arg(count(s.emptyRows, "empty row", "empty rows"));
    }
    return parts.join(QLatin1Char(' '));
}

ImportSummaryDialog::ImportSummaryDialog(const ImportSummary& summary, QWidget* parent)
    : QDialog(parent), summary_(summary) {
    setObjectName(QStringLiteral("dlgImportSummary"));
    setWindowTitle(QStringLiteral("Import Albums"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(headline(summary), this);
    head->setObjectName(QStringLiteral("lblSummary"));
    head->setWordWrap(true);
    head->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(head);
    // With no rows to list, the details box is hidden and the dialog opens at 160 pixels high
    // instead of 360.
    const bool listed = summary.refused > 0 || summary.longRows > 0;
    details_ = new QPlainTextEdit(detailText(summary), this);
    details_->setObjectName(QStringLiteral("txtRefused"));
    details_->setAccessibleName(QStringLiteral("Refused rows"));
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setVisible(listed);
    layout->addWidget(details_);
    // Never ticked by itself: a value is cut only on the user's word.
    shorten_ = new QCheckBox(summary.shortenedValues == 1
                                 ? QStringLiteral("&Shorten 1 value that is longer than its field")
                                 : QStringLiteral("&Shorten %1 values that are longer than their "
                                                  "field")
                                       .arg(summary.shortenedValues),
                             this);
    shorten_->setObjectName(QStringLiteral("chkShortenLong"));
    // A hidden box stays unticked, so shortening cannot be chosen when no long row would add an
    // album.
    shorten_->setVisible(summary.longRowsNew > 0);
    layout->addWidget(shorten_);
    auto* buttons = new QDialogButtonBox(this);
    // The button starts without text; updateImportButton gives it its wording and count.
    import_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    import_->setObjectName(QStringLiteral("btnImport"));
    // For a UTF-8 file this button is not made, and readAsWindows1252Button() returns null.
    if (summary.notUtf8) {
        readAs1252_ = buttons->addButton(QStringLiteral("Read as &Windows-1252"),
                                         QDialogButtonBox::ActionRole);
        readAs1252_->setObjectName(QStringLiteral("btnReadAsWindows1252"));
        // A button with the action role does not end the dialog by itself. It ends through
        // reject(), so the flag is set first to tell this answer from Cancel.
        connect(readAs1252_, &QPushButton::clicked, this, [this] {
            readAs1252Chosen_ = true;
            reject();
        });
    }
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    // Called once by hand, as toggled reports only later changes; the check box and both buttons
    // must exist by now.
    updateImportButton();
    connect(shorten_, &QCheckBox::toggled, this, [this] { updateImportButton(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, listed ? 360 : 160);
}

// With 5 accepted albums and 2 new long rows, the button offers 5, or 7 once the box is ticked.
// With none accepted, Import stays disabled and Cancel is the default until the tick makes the
// count positive.
void ImportSummaryDialog::updateImportButton() {
    const std::int64_t n = summary_.accepted + (shorten_->isChecked() ? summary_.longRowsNew : 0);
    import_->setText(n == 1 ? QStringLiteral("&Import 1 Album")
                            : QStringLiteral("&Import %1 Albums").arg(n));
    import_->setEnabled(n > 0);
    QPushButton* preferred = n > 0 ? import_ : cancel_;
    import_->setDefault(n > 0);
    cancel_->setDefault(n == 0);
    // The focus stays on the check box while the user is on it, so the space bar can untick it
    // again. Otherwise it goes to the default button, after enabling, since a disabled button
    // cannot take it.
    if (!shorten_->hasFocus()) {
        preferred->setFocus();
    }
}

// The flag is asked first because that answer also ends as a rejection. Cancel, Escape and closing
// the window leave the default action, Cancel, and shortenLong is set only along with Import.
ImportChoice ImportSummaryDialog::choice() const {
    ImportChoice c;
    if (readAs1252Chosen_) {
        c.action = ImportChoice::Action::ReadAsWindows1252;
    } else if (result() == QDialog::Accepted) {
        c.action = ImportChoice::Action::Import;
        c.shortenLong = shorten_->isChecked();
    }
    return c;
}

} // namespace cw
