#include "transfer_command.h"

#include "csv_export.h"
#include "csv_import.h"
#include "store/catalogue_file.h"
#include "store/catalogue_lock.h"
#include "store/catalogue_schema.h"
#include "store/catalogue_session.h"
#include "store/db_error.h"
#include "store/sqlite_database.h"
#include "transfer_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <optional>
#include <unistd.h>

namespace cw {
namespace {

struct Request {
    bool import = true;
    QString file;
    bool dryRun = false;
    bool skipRefused = false;
};

std::optional<Request> parse(const QStringList& args, QString& error) {
    Request r;
    int commands = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--import") || a == QLatin1String("--export")) {
            if (++commands > 1) {
                error = QStringLiteral("Give one of --import and --export, once.");
                return std::nullopt;
            }
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                error = QStringLiteral("%1 needs the name of a CSV file.").arg(a);
                return std::nullopt;
            }
            r.import = a == QLatin1String("--import");
            r.file = args[++i];
        } else if (a == QLatin1String("--dry-run")) {
            r.dryRun = true;
        } else if (a == QLatin1String("--skip-refused")) {
            r.skipRefused = true;
        } else {
            error = QStringLiteral("Unknown argument \"%1\".").arg(a);
            return std::nullopt;
        }
    }
    if (commands == 0) {
        error = QStringLiteral("Give --import FILE.csv or --export FILE.csv.");
        return std::nullopt;
    }
    if (!r.import && (r.dryRun || r.skipRefused)) {
        error = QStringLiteral("--dry-run and --skip-refused go with --import only.");
        return std::nullopt;
    }
    return r;
}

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
    if (blocked) {
        parts << QStringLiteral("Nothing imported from \"%1\": %2 refused (listed above); %3 "
                                "would be imported with --skip-refused")
                     .arg(r.file, rows(s.refused), albums(s.accepted));
    } else if (r.dryRun) {
        parts << QStringLiteral("Checked \"%1\": %2 would be imported")
                     .arg(r.file, albums(s.accepted));
    } else if (s.stored) {
        parts << QStringLiteral("Imported %1 from \"%2\" into \"%3\"")
                     .arg(albums(s.accepted), r.file, QLatin1String(kCatalogueFileName));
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
    QString closing; // what closing the catalogue could not do
    ProgressLine line(err, r.file,
                      r.dryRun ? QStringLiteral("Checking") : QStringLiteral("Importing"));
    if (!catalogueFileExists(catalogue) && r.dryRun) {
        // Nothing is made for a dry run: the file is checked against an empty catalogue.
        Database db = Database::open(QStringLiteral(":memory:"), Database::Mode::Create);
        createCatalogueSchema(db);
        summary = importCsvFile(db, r.file, options, line.progress());
    } else {
        bool created = false;
        if (!catalogueFileExists(catalogue)) {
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
                closing = closeCatalogue(db);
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
    if (!closing.isEmpty()) {
        err << closing << '\n';
        return 1;
    }
    return summary.refused > 0 && !r.skipRefused ? 2 : 0;
}

int runExport(const Request& r, const QString& catalogue, QTextStream& out, QTextStream& err) {
    if (!catalogueFileExists(catalogue)) {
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

bool isTransferCommand(const QStringList& args) {
    return args.contains(QLatin1String("--import")) || args.contains(QLatin1String("--export"));
}

QString transferCommandHelp() {
    return QStringLiteral(
        "  --import FILE.csv    Add the albums of a CSV file to the catalogue in this folder\n"
        "                       (our own export, an online collection export, or any CSV whose\n"
        "                       first line names some of the fields). Rows that are refused\n"
        "                       are listed and nothing is stored; albums already in the\n"
        "                       catalogue are skipped.\n"
        "    --dry-run          Check the file and say what would be imported; store nothing.\n"
        "    --skip-refused     Store the accepted rows even when others are refused.\n"
        "  --export FILE.csv    Write every album of the catalogue in this folder to a CSV "
        "file.\n");
}

int runTransferCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const std::optional<Request> request = parse(args, error);
    if (!request) {
        err << error << "\nUsage:\n" << transferCommandHelp();
        err.flush();
        return 1;
    }
    const QString catalogue = QDir::current().absoluteFilePath(QLatin1String(kCatalogueFileName));
    int status = 1;
    try {
        status = request->import ? runImport(*request, catalogue, out, err)
                                 : runExport(*request, catalogue, out, err);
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
