#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace cw {

class Database;
class FileHandle;

// Whether each catalogue this program has open at path (by openCatalogue) is still the file
// of that name: false once it has been deleted, moved or renamed, or replaced by another
// file, or overwritten in place by another program (a copy over it; a catalogue open for
// writing watches its bytes), or (one read as it is, without locks) changed by another
// program, since it was opened. True when this program has no catalogue open at path. Cheap (two
// stat calls): the write-back and Find ask before they go on, so nothing is stored into, or found
// in, a file other than the one the window shows.
bool catalogueStillInPlace(const QString& path);

// The same as a sentence for a message ("The catalogue "x" has been deleted since Cratewise
// opened it."); empty while it is in place.
QString catalogueGoneReason(const QString& path);

// Throws DbError ErrCatalogueGone, in plain words naming the file, when it is not in place.
void checkCatalogueInPlace(const QString& path);

// Throws DbError ErrCatalogueGone when this program holds a catalogue at path and file, just
// opened under that name, is not the one held: a connection opened now would read another
// file's pages, or the held one's log into them.
void checkSameAsHeld(const QString& path, const FileHandle& file);

// Ties db, just opened on the catalogue at path, to file (kept open until db has closed), so
// that catalogueStillInPlace knows it and no commit goes into a file that is no longer the
// catalogue. A writable catalogue that db put into WAL is returned to the rollback journal,
// its log folded in, when db closes; with others of its connections still open the last
// one's close or the next open does that instead. A log that cannot go back into the file
// it was written for (the file was overwritten or replaced meanwhile) is moved aside, never
// left for the file now under the name.
void attachCatalogueSession(Database& db, const QString& path,
                            std::shared_ptr<const FileHandle> file, bool writable,
                            bool readWithoutLocks, const QByteArray& walName);

// Closes db, opened by openCatalogue, folding its log back into the file; while another
// program still reads the file, tries again for a few seconds. Empty when the file holds
// every change on its own; otherwise a notice for the user that says where the changes are
// and what to do.
QString closeCatalogue(Database& db);

} // namespace cw
