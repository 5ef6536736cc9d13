/*
 * Judges a database file from its first 100 bytes and its length, without going through SQLite.
 * The header reader decodes the fields at their fixed offsets and throws at the first one that
 * rules the file out, so a header it returns has passed every check here. The length check then
 * works from that returned header and a size supplied by the caller. Both report refusals as
 * DbError, with the path in the message.
 */
#include "store/catalogue_header.h"

#include "store/catalogue_schema.h"
#include "store/db_error.h"
#include "store/file_handle.h"

#include <QByteArray>
#include <cstring>
#include <sqlite3.h>

namespace cw {
namespace {

// Shifts in one byte at a time, highest first: 0x10 0x00 gives 4096. At most four bytes fit the
// result.
quint32 bigEndian(const unsigned char* p, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

[[noreturn]] void refuseDamaged(const QString& path, const QString& how) {
    throw DbError(ErrTruncated, QStringLiteral("The file \"%1\" is damaged: %2.").arg(path, how));
}

} // namespace

void refuseCatalogue(int number, const QString& path, const QString& reason) {
    throw DbError(
        number,
        QStringLiteral("The file \"%1\" is not a Cratewise catalogue: %2.").arg(path, reason));
}

CatalogueHeader readCatalogueHeader(const FileHandle& file, const QString& path) {
    const QByteArray bytes = file.read(0, 100);
    static constexpr char kMagic[] = "SQLite format 3";
    if (bytes.isEmpty()) {
        refuseCatalogue(SQLITE_NOTADB, path, QStringLiteral("it is empty, not a database"));
    }
    // The size test comes first, so the comparison and every offset read below stay inside the
    // buffer. sizeof counts the terminating zero, which is the 16th byte of the signature.
    if (bytes.size() < 100 || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
        refuseCatalogue(SQLITE_NOTADB, path, QStringLiteral("it is not a database"));
    }
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
    CatalogueHeader out;
    out.pageSize = bigEndian(h + 16, 2);
    // 65536 does not fit in the two-byte field, so the format stores it as 1.
    if (out.pageSize == 1) {
        out.pageSize = 65536;
    }
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 1000 & 999 is
    // 992.
    if (out.pageSize < 512 || (out.pageSize & (out.pageSize - 1)) != 0) {
        refuseCatalogue(SQLITE_NOTADB, path,
                        QStringLiteral("it is a database whose header is "
                                       "damaged"));
    }
    // Bytes 18 and 19: 1 for the rollback journal, 2 for WAL; anything else is a format this
    // SQLite would only read, never write.
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2) {
        refuseCatalogue(SQLITE_NOTADB, path,
                        QStringLiteral("it is a database in a file format newer than this "
                                       "version of SQLite writes"));
    }
    out.writeAheadLog = h[18] == 2 || h[19] == 2;
    const quint32 changeCounter = bigEndian(h + 24, 4);
    out.pageCount = bigEndian(h + 28, 4);
    // A writer that does not maintain the page count still raises the change counter, so the count
    // holds only while the copy at byte 92 matches the counter.
    out.pageCountValid = out.pageCount != 0 && bigEndian(h + 92, 4) == changeCounter;
    out.userVersion = qint32(bigEndian(h + 60, 4));
    out.applicationId = bigEndian(h + 68, 4);
    // Tested before the version, because user_version has no agreed meaning in another program's
    // database.
    if (out.applicationId != quint32(kApplicationId)) {
        refuseCatalogue(ErrNotACatalogue, path,
                        QStringLiteral("it is a database of another program"));
    }
    if (out.userVersion > kSchemaVersion) {
        throw DbError(ErrLaterVersion,
                      QStringLiteral("The catalogue \"%1\" was made by a later version of "
                                     "Cratewise (schema %2; this version reads up to %3).")
                          .arg(path)
                          .arg(out.userVersion)
                          .arg(kSchemaVersion));
    }
    return out;
}

// The header must come from readCatalogueHeader: a default one has page size 0, which would be
// divided by here.
void checkCatalogueLength(const CatalogueHeader& header, quint64 size, const QString& path) {
    if (header.pageCountValid) {
        // The 64-bit page size keeps the product from wrapping: 65536 pages of 65536 bytes are 4
        // GiB.
        const quint64 expected = header.pageSize * header.pageCount;
        if (size < expected) {
            refuseDamaged(path, QStringLiteral("it is shorter than its header says (truncated)"));
        }
        // Whole pages past the end are unused space SQLite ignores (a file grown in chunks);
        // a part of a page was written there by something else.
        if (size > expected && (size - expected) % header.pageSize != 0) {
            refuseDamaged(path, QStringLiteral("it is %1 bytes longer than its header says "
                                               "(something was written past its end)")
                                    .arg(size - expected));
        }
        return;
    }
    // Without a usable count only the page size can be tested: 10000 bytes in 4096-byte pages
    // leave 1808 over and are refused.
    if (size % header.pageSize != 0) {
        refuseDamaged(path, QStringLiteral("its length (%1 bytes) is not a whole number of its "
                                           "%2-byte pages")
                                .arg(size)
                                .arg(header.pageSize));
    }
}

} // namespace cw
