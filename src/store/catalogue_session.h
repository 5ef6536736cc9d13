#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace cw {

class Database;
class FileHandle;

// Whether each catalogue this program has open at path (by openCatalogue) is still the file
// of that name: false once it has been deleted, moved or renamed, or replaced by another
// file, or (one read as it is, without locks) changed by another program, since it was
// opened. True when this program has no catalogue open at path. Cheap (two stat calls): the
// write-back and Find ask before they go on, so nothing is stored into, or found in, a file
// other than the one the window shows.
bool catalogueStillInPlace(const QString& path);

// The same as a sentence for a message ("The catalogue "x" has been deleted since Cratewise
// opened it."); empty while it is in place.
QString catalogueGoneReason(const QString& path);

// Throws DbError ErrCatalogueGone, in plain words naming the file, when it is not in place.
void checkCatalogueInPlace(const QString& path);

// Ties db, just opened on the catalogue at path, to file (kept open until db has closed), so
// that catalogueStillInPlace knows it and no commit goes into a file that is no longer the
// catalogue. A writable catalogue is returned to the rollback journal, its log folded in,
// when db closes; with others of its connections still open the last one's close or the next
// open does that instead.
void attachCatalogueSession(Database& db, const QString& path,
                            std::shared_ptr<const FileHandle> file, bool writable,
                            bool readWithoutLocks, const QByteArray& walName);

} // namespace cw
