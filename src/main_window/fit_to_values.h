#pragma once

#include <QStringList>
#include <initializer_list>

class QComboBox;
class QLineEdit;

namespace cw {

// The layout's sizes were made for one font; where a value the box is made for would still be
// cut off in the font and style the box draws with (the C locale's "10 May 2000", the pick
// list's "Rythym and Blues"), the box is widened into the empty room at its right until the
// widest shows whole. Boxes are never narrowed.

// Widens the edit to show the widest of texts with the cursor after it, without scrolling.
void widenToFit(QLineEdit& edit, const QStringList& texts);

// Gives the combo boxes one width, at least each one's own and enough for its widest entry.
void widenToFitEntries(std::initializer_list<QComboBox*> combos);

// Every day of a leap year as the Date Purchased box shows it in the current locale.
QStringList datesOfAYear();

} // namespace cw
