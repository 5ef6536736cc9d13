#pragma once

#include <QStringList>

class QComboBox;

namespace cw {

// The media and music types, in the order they are added.
const QStringList& mediaTypes();
const QStringList& musicTypes();

// Adds an entry where it belongs in case-insensitive alphabetical order, as a sorted list does.
void addSortedItem(QComboBox& combo, const QString& text);

} // namespace cw
