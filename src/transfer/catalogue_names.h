#pragma once

#include <QString>
#include <optional>

namespace cw {

// Whether target names the catalogue or one of the files SQLite keeps beside it (-journal,
// -wal, -shm), as files and not as text: an existing target is compared by device and inode,
// a missing one by its folder's device and inode and its name. So a hard link, a symlinked
// folder, a ".." path or a bind mount of the catalogue's folder is recognised like the
// catalogue's own name. Gives the suffix of the file it names ("" for the catalogue itself).
std::optional<QString> catalogueFileNamed(const QString& catalogue, const QString& target);

} // namespace cw
