#include "catalogue_names.h"

#include "store/native_path.h"

#include <QByteArray>
#include <QFile>
#include <sys/stat.h>
#include <vector>

namespace cw {
namespace {

constexpr const char* kSidecars[] = {"", "-journal", "-wal", "-shm"};

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

bool idOf(const QByteArray& native, FileId& id) {
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        return false;
    }
    id = {st.st_dev, st.st_ino};
    return true;
}

// A name in a folder, the folder known by its device and inode.
struct Place {
    FileId folder;
    QByteArray name;
    bool operator==(const Place&) const = default;
};

bool placeOf(const QByteArray& native, Place& place) {
    place.name = native.mid(native.lastIndexOf('/') + 1);
    return !place.name.isEmpty() && place.name != "." && place.name != ".." &&
           idOf(folderOf(native), place.folder);
}

} // namespace

std::optional<QString> catalogueFileNamed(const QString& catalogue, const QString& target) {
    const QByteArray base = QFile::encodeName(catalogue);
    const QByteArray wanted = QFile::encodeName(target);
    // The sidecars sit beside the name the catalogue was opened by, and beside the file a
    // link of that name points to, where SQLite puts them.
    struct Name {
        QByteArray path;
        const char* suffix;
    };
    std::vector<Name> names;
    for (const QByteArray& b : {base, resolvedPath(base)}) {
        if (b.isEmpty()) {
            continue;
        }
        for (const char* suffix : kSidecars) {
            names.push_back({b + suffix, suffix});
        }
    }
    FileId targetId;
    if (idOf(wanted, targetId)) {
        for (const Name& name : names) {
            FileId id;
            if (idOf(name.path, id) && id == targetId) {
                return QString::fromLatin1(name.suffix);
            }
        }
    }
    // A name not made yet, or made by SQLite later: the target's place against the sidecars'.
    // An existing link is followed to the place it names.
    const QByteArray resolvedTarget = resolvedPath(wanted);
    for (const QByteArray& t : {wanted, resolvedTarget}) {
        Place targetPlace;
        if (t.isEmpty() || !placeOf(t, targetPlace)) {
            continue;
        }
        for (const Name& name : names) {
            Place place;
            if (placeOf(name.path, place) && place == targetPlace) {
                return QString::fromLatin1(name.suffix);
            }
        }
    }
    return std::nullopt;
}

} // namespace cw
