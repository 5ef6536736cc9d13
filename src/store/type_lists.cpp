/*
 * Each list is built on the first call of its function and kept until the program ends, so callers
 * share one object through a const reference, and calling again builds nothing.
 */
#include "store/type_lists.h"

namespace cw {

const QStringList& mediaTypes() {
    // Initialising a local static is thread-safe in C++, so first calls from two threads still
    // build one list.
    static const QStringList list{
        QStringLiteral("Cassette"), QStringLiteral("Compact Disc"), QStringLiteral("DAT"),
        QStringLiteral("MiniDisc"), QStringLiteral("Eight Track"),  QStringLiteral("Reel-To-Reel"),
        QStringLiteral("Vinyl"),    QStringLiteral("Other"),
    };
    return list;
}

// Works as mediaTypes() does, with its own separate static list.
const QStringList& musicTypes() {
    static const QStringList list{
        QStringLiteral("Classical"),   QStringLiteral("Contemporary"),
        QStringLiteral("Country"),     QStringLiteral("Dance"),
        QStringLiteral("Folk"),        QStringLiteral("Hard Rock"),
        QStringLiteral("Heavy Metal"), QStringLiteral("Instrumental"),
        QStringLiteral("Jazz"),        QStringLiteral("New Age"),
        QStringLiteral("Rap"),         QStringLiteral("Rythym and Blues"),
        QStringLiteral("Soft Rock"),   QStringLiteral("Sound Effects"),
        QStringLiteral("Soundtracks"), QStringLiteral("Other"),
    };
    return list;
}

} // namespace cw
