#pragma once

#include "app/memory_status_source.h"
#include "app/startup.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace cw::test {

// A memory status with the given load and plausible byte counts.
inline MemoryStatus statusAtLoad(std::uint32_t load) {
    MemoryStatus s;
    s.memoryLoad = load;
    s.totalPhys = s.totalPageFile = std::uint64_t{1} << 33;
    s.availPhys = s.availPageFile = s.totalPhys * (100 - load) / 100;
    s.totalVirtual = kUnlimitedAddressSpace;
    s.availVirtual = s.totalVirtual / 2;
    return s;
}

// The start-up with a short splash and the given memory status.
inline StartupOptions quickStart(const MemoryStatusSource& source, int splashMs = 30) {
    StartupOptions o;
    o.splashIntervalMs = splashMs;
    o.memorySource = &source;
    return o;
}

// The top-level window of that object name, or null.
inline QWidget* topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName) {
            return w;
        }
    }
    return nullptr;
}

// Records, in order, the object names of the windows that are shown while it lives.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            names.append(watched->objectName());
        }
        return false;
    }
};

} // namespace cw::test
