/*
 * Builds the table that defines the import and export options, pairing the text shown for an
 * option with the function that carries it out. A reader of the table matches a name, then calls
 * apply, which writes the option's effect into the request it is handed. The functions only store:
 * an encoding name or file name goes in as given, and goesWith is not consulted here, so checking
 * values and combinations is up to the reader.
 */
#include "transfer/transfer_request.h"

#include <array>

namespace cw {
namespace {

using Kind = TransferRequest::Kind;

// The element type is spelt out in every row so that the array's type and length can be deduced; a
// new row needs no count changed. The lambdas must stay without captures, or they would not
// convert to the plain function pointer in apply.
const std::array kOptions{
    TransferOption{"import", "FILE.csv", Kind::None,
                   "add the albums of a CSV file to the catalogue (our\n"
                   "own export, an online collection export, or any CSV\n"
                   "whose first line names some of the fields); refused\n"
                   "rows are listed and then nothing is stored; albums\n"
                   "already in the catalogue are skipped",
                   [](TransferRequest& r, const QString& v) {
                       r.kind = Kind::Import;
                       r.file = v;
                   }},
    TransferOption{"dry-run", nullptr, Kind::Import, "check the file and store nothing",
                   [](TransferRequest& r, const QString&) {
                       r.dryRun = true;
                   }},
    TransferOption{"skip-refused", nullptr, Kind::Import,
                   "store the accepted rows even when others are refused",
                   [](TransferRequest& r, const QString&) {
                       r.skipRefused = true;
                   }},
    TransferOption{"shorten-long", nullptr, Kind::Import,
                   "import values longer than their field shortened to it",
                   [](TransferRequest& r, const QString&) {
                       r.shortenLong = true;
                   }},
    TransferOption{"encoding", "NAME", Kind::Import,
                   "read the file as NAME: utf-8, windows-1252 or latin-1",
                   [](TransferRequest& r, const QString& v) {
                       r.encoding = v;
                   }},
    TransferOption{"export", "FILE.csv", Kind::None,
                   "write every album of the catalogue to a CSV file",
                   [](TransferRequest& r, const QString& v) {
                       // Import and export write the same two fields, so the later one wins:
                       // "import" with a.csv, then "export" with b.csv, leaves Export and b.csv
                       // with no trace of the first.
                       r.kind = Kind::Export;
                       r.file = v;
                   }},
    TransferOption{"for-spreadsheet", nullptr, Kind::Export,
                   "protect values a spreadsheet would run as formulas\n"
                   "(the file then no longer reads back exactly)",
                   [](TransferRequest& r, const QString&) {
                       r.forSpreadsheet = true;
                   }},
};

} // namespace

// The span points into the static table and copies nothing, so it stays valid after the call and
// keeps the table's order.
std::span<const TransferOption> transferOptions() {
    return kOptions;
}

} // namespace cw
