/*
 * Carries out an import or export asked for on the command line and turns its outcome into
 * messages and an exit status. runTransferCommand() settles the catalogue path and checks the
 * encoding name, then hands over to runImport() or runExport(), which lock the catalogue file, do
 * the work and print the result on out. Progress and errors go to err. Status 0 is success, 1 an
 * error, and 2 an import with refused rows that the user had not agreed to skip.
 */
#include "transfer_command.h"

#include "csv_export.h"
#include "csv_import.h"
#include "log_as_found.h"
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
#include <unistd.h>

namespace cw {
namespace {

// Every message of these commands on stderr begins so, as other command-line tools' do.
constexpr char kPrefix[] = "cratewise: ";

// The names --encoding takes, as a user would write them.
std::optional<TextEncoding> encodingNamed(const QString& name) {
    // Case doesn't matter. An unknown name, the empty one included, gives no value, and the
    // callers decide what that means.
    const QString n = name.toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8")) {
        return TextEncoding::Utf8;
    }
    if (n == QLatin1String("windows-1252") || n == QLatin1String("cp1252")) {
        return TextEncoding::Windows1252;
    }
    if (n == QLatin1String("latin-1") || n == QLatin1String("latin1") ||
        n == QLatin1String("iso-8859-1")) {
        return TextEncoding::Latin1;
    }
    return std::nullopt;
}

using Request = TransferRequest;

bool isTerminal(QTextStream& stream) {
    // A stream that writes to a string or to another kind of device has no QFile behind it and
    // counts as no terminal.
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
        // Decided once. Off a terminal progress() hands out no callback, so redirected output gets
        // no control characters.
        on_ = isTerminal(err);
    }
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void clear() {
        if (shown_) {
            // The carriage return goes back to the start of the line and the escape sequence
            // erases to its end. Nothing is written if no line is showing, so a second clear, as
            // from the destructor, does no harm.
            err_ << "\r\033[K";
            err_.flush();
            shown_ = false;
        }
    }

    TransferProgress progress() {
        TransferProgress p;
        if (on_) {
            // The callback holds this, so the ProgressLine must outlive the import or export it is
            // given to.
            p.report = [this](TransferStage stage, std::int64_t done, std::int64_t total) {
                show(stage, done, total);
            };
        }
        return p;
    }

private:
    void show(TransferStage stage, std::int64_t done, std::int64_t total) {
        // Rounded down and capped at 100: 3 of 8 gives 37. With no known total it is -1, and the
        // line is shown without a percentage.
        const int percent = total > 0 ? int(std::min<std::int64_t>(100, done * 100 / total)) : -1;
        // Redrawn only when the stage or the whole percent changes, so frequent reports cost few
        // writes to the terminal. The first report after a clear is drawn regardless.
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

QString values(std::int64_t n) {
    return n == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(n);
}

// Builds the closing sentence from parts joined by semicolons. The first part tells the main
// outcome, and the later ones appear only when their count or condition applies.
QString importLine(const Request& r, const ImportSummary& s) {
    QStringList parts;
    const std::int64_t refused = s.refusedInAll();
    // Tested before the dry run below: a check that finds refused rows says that they would stop
    // the import, not that the albums would go in.
    const bool blocked = refused > 0 && !r.skipRefused;
    const bool longRefused = s.longRows > 0 && !s.shortened;
    const QString catalogue = QFileInfo(r.catalogue).fileName();
    if (blocked) {
        QString line = QStringLiteral("Nothing imported from \"%1\": %2 refused (listed above)")
                           .arg(r.file, rows(refused));
        if (longRefused) {
            // With 5 rows refused, 2 of them for length, this reads "2 of them only for values
            // longer than their field"; if all 5 are, it reads "all".
            line += QStringLiteral(", %1 only for values longer than their field "
                                   "(--shorten-long imports %2 shortened)")
                        .arg(s.longRows == refused ? QStringLiteral("all")
                                                   : QStringLiteral("%1 of them").arg(s.longRows),
                             s.longRows == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        }
        parts << line
              << QStringLiteral("%1 would be imported with --skip-refused").arg(albums(s.accepted));
    } else if (r.dryRun) {
        parts << QStringLiteral("Checked \"%1\": %2 would be imported")
                     .arg(r.file, albums(s.accepted));
    } else if (s.stored) {
        parts << QStringLiteral("Imported %1 from \"%2\" into \"%3\"")
                     .arg(albums(s.accepted), r.file, catalogue);
    } else {
        parts << QStringLiteral("Nothing to import from \"%1\"").arg(r.file);
    }
    if (s.shortened && s.shortenedValues > 0) {
        parts << QStringLiteral("%1 %2 (listed above)")
                     .arg(values(s.shortenedValues), r.dryRun ? QStringLiteral("would be shortened")
                                                              : QStringLiteral("shortened"));
    }
    if (s.duplicates > 0) {
        parts << QStringLiteral("%1 already in the catalogue skipped").arg(albums(s.duplicates));
    }
    // When the refusals blocked the import the first part has already told of them, so this is for
    // the rows skipped at the user's wish.
    if (refused > 0 && !blocked) {
        parts << QStringLiteral("%1 refused skipped (listed above)").arg(rows(refused));
    }
    if (s.emptyRows > 0) {
        parts << QStringLiteral("%1 skipped")
                     .arg(s.emptyRows == 1 ? QStringLiteral("1 empty row")
                                           : QStringLiteral("%1 empty rows").arg(s.emptyRows));
    }
    if (s.encoding != TextEncoding::Utf8) {
        parts << QStringLiteral("read as %1").arg(encodingName(s.encoding));
    }
    if (!s.ignoredColumns.isEmpty()) {
        parts << QStringLiteral("columns not imported: %1")
                     .arg(s.ignoredColumns.join(QStringLiteral(", ")));
    }
    if (r.dryRun) {
        parts << QStringLiteral("nothing was stored (dry run)");
    }
    QString text = parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    // The hint follows the full stop on a line of its own, since it is advice on the next run and
    // not a result of this one.
    if (s.notUtf8) {
        text +=
            QStringLiteral("\nThis file is not UTF-8; it reads as %1%2. To read it so, "
                           "import it with --encoding windows-1252.")
                .arg(encodingName(TextEncoding::Windows1252),
                     s.notUtf8Example.isEmpty() ? QString()
                                                : QStringLiteral(" (%1)").arg(s.notUtf8Example));
        if (s.utf8Rows > 0) {
            text += QLatin1Char(' ') + utf8RowsWarning(s.utf8Rows);
        }
    }
    return text;
}

// The refused rows and the rows with long values, in file order, each on a line of its own.
void listRows(const Request& r, const ImportSummary& s, QTextStream& out) {
    auto refused = s.refusedRows.begin();
    auto longRow = s.longRowsListed.begin();
    while (refused != s.refusedRows.end() || longRow != s.longRowsListed.end()) {
        out << '"' << r.file << "\" line ";
        if (longRow == s.longRowsListed.end() ||
            (refused != s.refusedRows.end() && refused->line < longRow->line)) {
            out << refused->line << ": " << refused->reason << ".\n";
            ++refused;
        } else {
            out << longRow->line << ": " << longValuesText(longRow->values, s.shortened) << ".\n";
            ++longRow;
        }
    }
    // The lists may hold fewer rows than were counted. With 130 refused and 100 of them listed,
    // this adds "... and 30 more rows refused."
    const auto more = [&](std::int64_t n, const char* what) {
        if (n > 0) {
            out << "... and " << n << (n == 1 ? " more row " : " more rows ") << what << ".\n";
        }
    };
    more(s.refused - std::int64_t(s.refusedRows.size()), "refused");
    more(s.longRows - std::int64_t(s.longRowsListed.size()),
         s.shortened ? "with values shortened" : "with values longer than their field");
}

int runImport(const Request& r, const QString& catalogue, QTextStream& out, QTextStream& err) {
    ImportOptions options;
    options.store = !r.dryRun;
    options.storeWhenRefused = r.skipRefused;
    options.shortenLong = r.shortenLong;
    // An unknown name was turned away in runTransferCommand, so the fallback to UTF-8 serves only
    // a request that names no encoding.
    options.encoding = encodingNamed(r.encoding).value_or(TextEncoding::Utf8);
    ImportSummary summary;
    QString closing; // what closing the catalogue could not do
    ProgressLine line(err, r.file,
                      r.dryRun ? QStringLiteral("Checking") : QStringLiteral("Importing"));
    // A dry run on a catalogue that exists takes the other branch, so that its albums count in the
    // search for duplicates.
    if (!catalogueFileExists(catalogue) && r.dryRun) {
        // Nothing is made for a dry run: the file is checked against an empty catalogue.
        Database db = Database::open(QStringLiteral(":memory:"), Database::Mode::Create);
        createCatalogueSchema(db);
        summary = importCsvFile(db, r.file, options, line.progress());
    } else {
        // Remembers that the file was made here. Only then may it be removed below; a catalogue
        // that was there before must survive a failed import.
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
                // The inner block ends the life of db before the file may be removed, so no open
                // connection is left on a deleted catalogue.
                Database db = openCatalogue(catalogue);
                summary = importCsvFile(db, r.file, options, line.progress());
                // Closing trouble is kept as text and not thrown, as the import has finished by
                // then and its summary should still be printed.
                closing = closeCatalogue(db);
            }
            if (created && !summary.stored) {
                QFile::remove(catalogue);
            }
        } catch (...) {
            // db has already been destroyed by the unwinding when this runs. The error goes on to
            // runTransferCommand, which prints it.
            if (created) {
                QFile::remove(catalogue);
            }
            throw;
        }
    }
    // Both streams may be the same terminal, so the progress line has to be erased before the
    // first row is listed.
    line.clear();
    listRows(r, summary, out);
    out << importLine(r, summary) << '\n';
    // Trouble in closing outweighs refused rows: the status is 1 even where it would have been 2.
    if (!closing.isEmpty()) {
        err << kPrefix << closing << '\n';
        return 1;
    }
    // Holds for a dry run too, so a script can learn from the status whether the real import would
    // be refused.
    return summary.refusedInAll() > 0 && !r.skipRefused ? 2 : 0;
}

int runExport(const Request& r, const QString& catalogue, QTextStream& out, QTextStream& err) {
    if (!catalogueFileExists(catalogue)) {
        err << kPrefix << "There is no catalogue \"" << catalogue << "\" to export.\n";
        return 1;
    }
    // Taken before the log's state is noted and held until after it is restored, as the lock is
    // the last of these to be destroyed.
    CatalogueLock lock(catalogue);
    const LogAsFound log(catalogue);
    ExportSummary summary;
    try {
        // line and db live inside the try block, so on success and on failure alike the database
        // is closed and the progress line erased before the log is restored.
        ProgressLine line(err, r.file);
        Database db = openCatalogueForReading(catalogue);
        ExportOptions options;
        options.forSpreadsheet = r.forSpreadsheet;
        summary = exportCsvFile(db, r.file, options, line.progress());
    } catch (...) {
        log.restore();
        throw;
    }
    log.restore();
    out << "Exported " << albums(summary.albums) << " to \"" << r.file << "\".\n";
    return 0;
}

} // namespace

int runTransferCommand(const TransferRequest& given, QTextStream& out, QTextStream& err) {
    TransferRequest request = given;
    if (request.catalogue.isEmpty()) {
        // With no catalogue named, the one in the current folder is meant. It is made absolute, so
        // messages show the full path.
        request.catalogue = QDir::current().absoluteFilePath(QLatin1String(kCatalogueFileName));
    }
    // Checked before either command starts, so a mistyped name leaves no new catalogue behind. It
    // applies to an export as well.
    if (!request.encoding.isEmpty() && !encodingNamed(request.encoding)) {
        err << kPrefix
            << QStringLiteral("--encoding takes windows-1252, latin-1 or utf-8, not \"%1\".\n")
                   .arg(request.encoding);
        err.flush();
        return 1;
    }
    const QString& catalogue = request.catalogue;
    // Stays 1 when an exception cuts the command short; the handlers below only print the message.
    int status = 1;
    try {
        status = request.kind == TransferRequest::Kind::Import
                     ? runImport(request, catalogue, out, err)
                     : runExport(request, catalogue, out, err);
    } catch (const TransferError& e) {
        err << kPrefix << e.message() << '\n';
    } catch (const DbError& e) {
        err << kPrefix << e.description() << '\n';
    } catch (const std::exception& e) {
        err << kPrefix << QString::fromUtf8(e.what()) << '\n';
    }
    // Both streams buffer, so the text is pushed out here and the caller can exit with the status
    // at once.
    out.flush();
    err.flush();
    return status;
}

} // namespace cw
