#pragma once

#include <QComboBox>

namespace cw {

// A combo box that keeps its caption as its accessible name. Qt's own interface for a combo
// box names it by its current text on Linux, so a screen reader announces "Jazz" where the
// user needs "Music Type", and its edit field, which the reader reads for the focused box, has
// no name at all. Here both are named by the caption; the value stays the value.
class CaptionedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CaptionedComboBox(QWidget* parent = nullptr);

    // Names the box and its edit field (once it is editable).
    void setCaption(const QString& caption);
};

} // namespace cw
