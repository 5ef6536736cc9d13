#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace cw {

// Widgets placed by hand (a fixed grid, as the forms are drawn) do not follow a right-to-left
// layout direction as widgets in layouts do. This mirrors the direct children of an area
// about its middle while the area's direction is right to left, and puts them back when it
// turns, so the whole form mirrors along with its menus, toolbar and status bar.
class MirroredPlacement : public QObject {
    Q_OBJECT
public:
    // Takes the children's present places as their left-to-right ones; the area owns the
    // object. A child resized later keeps its mirrored edge.
    static MirroredPlacement* install(QWidget& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        QPointer<QWidget> widget;
        int leftToRightX = 0;
    };
    explicit MirroredPlacement(QWidget& area);
    void place(const Placed& placed) const;
    void placeAll() const;

    QWidget& area_;
    std::vector<Placed> children_;
};

} // namespace cw
