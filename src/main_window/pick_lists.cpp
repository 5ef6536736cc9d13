#include "main_window/pick_lists.h"

#include <QComboBox>

namespace cw {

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
