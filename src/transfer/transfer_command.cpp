#include "transfer_command.h"

#include "csv_export.h"
#include "csv_import.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "store/catalogue_schema.h"
#include "store/db_error.h"
#include "store/sqlite_database.h"
#include "transfer_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <unistd.h>

namespace cw {
namespace {

using Request = TransferRequest;

bool isTerminal(QTextStream& stream) {
    const auto* file = qobject_cast<QFile*>(stream.device());
    return file && file->handle() >= 0 && ::isatty(file->handle()) == 1;
}

QString albums(std::int64_t n) {
    return n == 1 ? QStringLiteral("1 album") : QStringLiteral("%1 albums").arg(n);
}

QString rows(std::int64_t n) {
    return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
}

// One line on a terminal, rewritten in place, gone when the work is done.
class ProgressLine {
public:
    ProgressLine(QTextStream& err, QString file, QString doing = QStringLiteral("Checking"))
        : err_(err), file_(std::move(file)), doing_(std::move(doing)) {
        on_ = isTerminal(err);
    }
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void clear() {
        if (shown_) {
            err_ << "\r\033[K";
            err_.flush();
            shown_ = false;
        }
    }

    TransferProgress progress() {
        TransferProgress p;
        if (on_) {
            p.report = [this](TransferStage stage, std::int64_t done, std::int64_t total) {
                show(stage, done, total);
            };
        }
        return p;
    }

private:
    void show(TransferStage stage, std::int64_t done, std::int64_t total) {
        const int percent = total > 0 ? int(std::min<std::int64_t>(100, done * 100 / total)) : -1;
        if (shown_ && stage == stage_ && percent == percent_) {
            return;
        }
        stage_ = stage;
        percent_ = percent;
        QString what;
        switch (stage) {
        case TransferStage::ReadingCatalogue:
            what = QStringLiteral("Reading the catalogue");
            break;
        case TransferStage::CheckingRows:
            what = QStringLiteral("%1 \"%2\"").arg(doing_, file_);
            break;
        case TransferStage::Committing:
            what = QStringLiteral("Storing the albums");
            break;
        case TransferStage::Exporting:
            what = QStringLiteral("Writing \"%1\"").arg(file_);
            break;
        }
        err_ << "\r\033[K" << what;
        if (percent >= 0) {
            err_ << ": " << percent << '%';
        }
        err_.flush();
        shown_ = true;
    }

    QTextStream& err_;
    QString file_;
    QString doing_;
    bool on_ = false;
    bool shown_ = false;
    TransferStage stage_ = TransferStage::CheckingRows;
    int percent_ = -1;
};

QString importLine(const Request& r, const ImportSummary& s) {
    QStringList parts;
    const bool blocked = s.refused > 0 && !r.skipRefused;
    const QString catalogue = QFileInfo(r.catalogue).fileName();
    if (blocked) {
        parts << QStringLiteral("Nothing imported from \"%1\": %2 refused (listed above); %3 "
                                "would be imported with --skip-refused")
                     .arg(r.file, rows(s.refused), albums(s.accepted));
    } else if (r.dryRun) {
        parts << QStringLiteral("Checked \"%1\": %2 would be imported")
                     .arg(r.file, albums(s.accepted));
    } else if (s.stored) {
        parts << QStringLiteral("Imported %1 from \"%2\" into \"%3\"")
                     .arg(albums(s.accepted), r.file, catalogue);
    } else {
        parts << QStringLiteral("Nothing to import from \"%1\"").arg(r.file);
    }
    if (s.duplicates > 0) {
        parts << QStringLiteral("%1 already in the catalogue skipped").arg(albums(s.duplicates));
    }
    if (s.refused > 0 && !blocked) {
        parts << QStringLiteral("%1 refused skipped (listed above)").arg(rows(s.refused));
    }
    if (!s.ignoredColumns.isEmpty()) {
        parts << QStringLiteral("columns not imported: %1")
                     .arg(s.ignoredColumns.join(QStringLiteral(", ")));
    }
    if (r.dryRun) {
        parts << QStringLiteral("nothing was stored (dry run)");
    }
    return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

void listRefused(const Request& r, const ImportSummary& s, QTextStream& err) {
    for (const RefusedRow& row : s.refusedRows) {
        err << '"' << r.file << "\" line " << row.line << ": " << row.reason << ".\n";
    }
    if (s.refused > std::int64_t(s.refusedRows.size())) {
        err << "... and " << rows(s.refused - std::int64_t(s.refusedRows.size()))
            << " more refused.\n";
    }
}

int runImport(const Request& r, const QString& catalogue, QTextStream& out, QTextStream& err) {
    ImportOptions options;
    options.store = !r.dryRun;
    options.storeWhenRefused = r.skipRefused;
    ImportSummary summary;
    ProgressLine line(err, r.file,
                      r.dryRun ? QStringLiteral("Checking") : QStringLiteral("Importing"));
    if (!QFileInfo::exists(catalogue) && r.dryRun) {
        // Nothing is made for a dry run: the file is checked against an empty catalogue.
        Database db = Database::open(QStringLiteral(":memory:"), Database::Mode::Create);
        createCatalogueSchema(db);
        summary = importCsvFile(db, r.file, options, line.progress());
    } else {
        bool created = false;
        if (!QFileInfo::exists(catalogue)) {
            createCatalogueFile(catalogue);
            created = true;
        }
        // A catalogue made for an import that stored nothing goes again, so a refused file
        // leaves the folder as it was.
        CatalogueLock lock(catalogue);
        try {
            {
                Database db = openCatalogue(catalogue);
                summary = importCsvFile(db, r.file, options, line.progress());
            }
            if (created && !summary.stored) {
                QFile::remove(catalogue);
            }
        } catch (...) {
            if (created) {
                QFile::remove(catalogue);
            }
            throw;
        }
    }
    line.clear();
    listRefused(r, summary, err);
    out << importLine(r, summary) << '\n';
    return summary.refused > 0 && !r.skipRefused ? 2 : 0;
}

int runExport(const Request& r, const QString& catalogue, QTextStream& out, QTextStream& err) {
    if (!QFileInfo::exists(catalogue)) {
        err << "There is no catalogue \"" << catalogue << "\" to export.\n";
        return 1;
    }
    CatalogueLock lock(catalogue);
    ExportSummary summary;
    {
        ProgressLine line(err, r.file);
        Database db = openCatalogueForReading(catalogue);
        summary = exportCsvFile(db, r.file, line.progress());
    }
    out << "Exported " << albums(summary.albums) << " to \"" << r.file << "\".\n";
    return 0;
}

} // namespace

int runTransferCommand(const TransferRequest& given, QTextStream& out, QTextStream& err) {
    TransferRequest request = given;
    if (request.catalogue.isEmpty()) {
        request.catalogue = QDir::current().absoluteFilePath(QLatin1String(kCatalogueFileName));
    }
    const QString& catalogue = request.catalogue;
    int status = 1;
    try {
        status = request.kind == TransferRequest::Kind::Import
                     ? runImport(request, catalogue, out, err)
                     : runExport(request, catalogue, out, err);
    } catch (const TransferError& e) {
        err << e.message() << '\n';
    } catch (const DbError& e) {
        err << e.description() << '\n';
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
    }
    out.flush();
    err.flush();
    return status;
}

} // namespace cw
