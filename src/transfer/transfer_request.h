#pragma once

#include <QString>
#include <span>

namespace cw {

// One run of the command line's import or export, as the program's command line gives it.
struct TransferRequest {
    enum class Kind { None, Import, Export };
    Kind kind = Kind::None;
    QString file;      // the CSV file, as given
    QString catalogue; // the catalogue's absolute path
    bool dryRun = false;
    bool skipRefused = false;
    bool shortenLong = false;
    QString encoding; // empty: UTF-8, or what the file's BOM says
    bool forSpreadsheet = false;
};

// An option of the import or export. Every one is declared once, in transferOptions(): the
// program's command-line parser reads it from there, and --help shows its help.
struct TransferOption {
    const char* name;               // without its dashes: "dry-run"
    const char* valueName;          // "FILE", "NAME"; null for an option without a value
    TransferRequest::Kind goesWith; // None: it makes the request's kind itself
    const char* help; // the help's text: lines of at most 56 columns, '\n' between them
    void (*apply)(TransferRequest& request, const QString& value);
};

std::span<const TransferOption> transferOptions();

} // namespace cw
