/*
 * Cuts a path as plain text, or resolves it on disk.
 */
#include "store/native_path.h"

#include <cstdlib>

namespace cw {

QByteArray folderOf(const QByteArray& native) {
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    // "/a" gives "/", where left(0) would be empty.
    return slash == 0 ? QByteArray("/") : native.left(slash);
}

QByteArray resolvedPath(const QByteArray& native) {
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved) {
        return {};
    }
    // Copied first, since realpath's malloc'd buffer is freed next.
    const QByteArray out(resolved);
    std::free(resolved);
    return out;
}

} // namespace cw
