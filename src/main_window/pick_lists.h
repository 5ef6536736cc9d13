#pragma once

#include "store/type_lists.h"

#include <QString>

class QComboBox;

namespace cw {

// Adds an entry where it belongs in case-insensitive alphabetical order, as a sorted list does.
void addSortedItem(QComboBox& combo, const QString& text);

} // namespace cw
