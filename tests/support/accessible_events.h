#pragma once

#include <QAccessible>
#include <QGuiApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>

namespace cw::test {

// While it lives, the updates the program sends to a screen reader are recorded here instead
// of going to the platform's bridge. Qt sends them only while a reader listens (under X11
// with the accessibility bus: tests/support/run_with_a11y_bus.sh).
class AccessibleEvents {
public:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
        QString text; // what a text or value update says is shown now
    };

    // Waits a moment for the platform's bridge to find the accessibility bus; isActive()
    // then says whether it did.
    AccessibleEvents() {
        events().clear();
        previous_ = QAccessible::installUpdateHandler(&record);
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            (void)QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000);
        }
    }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(previous_);
        events().clear();
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // The texts announced for object, oldest first.
    QStringList textsFor(const QObject* object, QAccessible::Event type) const {
        QStringList texts;
        for (const Event& e : events()) {
            if (e.object == object && e.type == type) {
                texts << e.text;
            }
        }
        return texts;
    }

private:
    static QList<Event>& events() {
        static QList<Event> list;
        return list;
    }
    static void record(QAccessibleEvent* event) {
        QString text;
        if (event->type() == QAccessible::TextUpdated) {
            text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
        } else if (event->type() == QAccessible::ValueChanged) {
            text = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
        }
        events().append({event->object(), event->type(), text});
    }

    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace cw::test
