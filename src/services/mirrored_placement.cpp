/*
 * Records each child's left-to-right x once, at install, and works out its place from that record
 * whenever the area turns or resizes, or a child resizes under right to left. Mirrored places are
 * never read back, so repeated turns do not drift.
 */
#include "services/mirrored_placement.h"

#include <QEvent>

namespace cw {

MirroredPlacement* MirroredPlacement::install(QWidget& area) {
    return new MirroredPlacement(area);
}

MirroredPlacement::MirroredPlacement(QWidget& area) : QObject(&area), area_(area) {
    for (QWidget* child : area.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child that is itself a window is placed on the screen, not within the area.
        if (!child->isWindow()) {
            children_.push_back({child, child->x()});
            child->installEventFilter(this);
        }
    }
    area.installEventFilter(this);
    placeAll();
}

bool MirroredPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &area_) {
        if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Resize) {
            placeAll();
        }
    } else if (event->type() == QEvent::Resize && area_.isRightToLeft()) {
        // A box widened to fit its values grows leftwards under right to left.
        for (const Placed& placed : children_) {
            if (placed.widget == watched) {
                place(placed);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void MirroredPlacement::place(const Placed& placed) const {
    QWidget* w = placed.widget;
    if (!w) {
        return;
    }
    // In an area 400 wide, a child 100 wide recorded at 20 goes to 400 - 20 - 100 = 280.
    const int x = area_.isRightToLeft() ? area_.width() - placed.leftToRightX - w->width()
                                        : placed.leftToRightX;
    if (x != w->x()) {
        w->move(x, w->y());
    }
}

void MirroredPlacement::placeAll() const {
    for (const Placed& placed : children_) {
        place(placed);
    }
}

} // namespace cw
