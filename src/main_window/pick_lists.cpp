#include "main_window/pick_lists.h"

#include <QComboBox>

namespace cw {

const QStringList& mediaTypes() {
    static const QStringList list{
        QStringLiteral("Cassette"), QStringLiteral("Compact Disc"), QStringLiteral("DAT"),
        QStringLiteral("MiniDisc"), QStringLiteral("Eight Track"),  QStringLiteral("Reel-To-Reel"),
        QStringLiteral("Vinyl"),    QStringLiteral("Other"),
    };
    return list;
}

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

void addSortedItem(QComboBox& combo, const QString& text) {
    int at = 0;
    while (at < combo.count() &&
           QString::compare(combo.itemText(at), text, Qt::CaseInsensitive) <= 0) {
        ++at;
    }
    // Inserting must not disturb what the edit field shows.
    const QString shown = combo.currentText();
    combo.insertItem(at, text);
    if (combo.isEditable() && combo.currentText() != shown) {
        combo.setEditText(shown);
    }
}

} // namespace cw
