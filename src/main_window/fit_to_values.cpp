#include "main_window/fit_to_values.h"

#include "store/catalogue_schema.h"
#include "store/field_text.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace cw {
namespace {

// A line edit keeps this many pixels free at each side of its text (Qt's own margin).
constexpr int kLineEditTextMargin = 2;

} // namespace

void widenToFit(QLineEdit& edit, const QStringList& texts) {
    const QFontMetrics fm(edit.font());
    int widest = 0;
    for (const QString& t : texts) {
        widest = std::max(widest, fm.horizontalAdvance(t));
    }
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = edit.textMargins();
    // The text, the cursor after it, the edit's own margins, then the style's frame around.
    const QSize contents(widest + 1 + 2 * kLineEditTextMargin + margins.left() + margins.right(),
                         edit.height());
    const int needed =
        edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
    if (needed > edit.width()) {
        edit.resize(needed, edit.height());
    }
}

void widenToFitEntries(std::initializer_list<QComboBox*> combos) {
    int width = 0;
    for (QComboBox* combo : combos) {
        // An editable combo's size hint is its widest entry in its edit field, plus the
        // style's frame and drop-down button.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        width = std::max({width, combo->width(), combo->sizeHint().width()});
    }
    for (QComboBox* combo : combos) {
        combo->resize(width, combo->height());
    }
}

QStringList datesOfAYear() {
    QStringList dates;
    for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) {
        dates << displayText(Field::DatePurchased, d.toString(Qt::ISODate));
    }
    return dates;
}

} // namespace cw
