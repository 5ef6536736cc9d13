// The status bar's time as a screen reader gets it: over the desktop's accessibility bus
// (AT-SPI), from Qt's bridge in this very process. Run under X11 with the bus
// (tests/support/run_with_a11y_bus.sh); skipped elsewhere.
#include "main_window/clock_status_bar.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace cw {
namespace {

class FixedClock : public StatusClock {
public:
    QDateTime now() const override { return QDateTime(QDate(1996, 12, 16), QTime(19, 14)); }
    void wakeAt(const QDateTime&, std::function<void()>) override {}
};

// Calls a method of the accessible at path over the accessibility bus and waits, serving this
// process's own bridge meanwhile, for the answer.
QVariant askBridge(QDBusConnection& bus, const QString& service, const QString& path,
                   const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(call, 5000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000) || pending.isError()) {
        return QVariant();
    }
    const QList<QVariant> answer = pending.reply().arguments();
    if (answer.isEmpty()) {
        return QVariant();
    }
    const QVariant first = answer.front();
    return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
}

TEST(StatusBarOverAtSpi, AScreenReaderReadsTheTimePanelsNameAndText) {
    const test::AccessibleEvents listening;
    if (!QAccessible::isActive()) {
        GTEST_SKIP() << "no accessibility bus";
    }
    ClockStatusBar bar(std::make_unique<FixedClock>());
    bar.resize(623, 23);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    // The bridge's own connection to the bus, and where it serves the panel.
    const QDBusConnection bridge(QStringLiteral("a11y"));
    ASSERT_TRUE(bridge.isConnected());
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(bar.timePanel());
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(panel));

    // A reader of its own on the same bus.
    const QDBusMessage where = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(where);
    ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage);
    QDBusConnection reader = QDBusConnection::connectToBus(address.arguments().value(0).toString(),
                                                           QStringLiteral("test-reader"));
    ASSERT_TRUE(reader.isConnected());

    const QVariant name =
        askBridge(reader, bridge.baseService(), path,
                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                  {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    EXPECT_EQ(name.toString(), "Time");
    const QVariant text =
        askBridge(reader, bridge.baseService(), path, QStringLiteral("org.a11y.atspi.Text"),
                  QStringLiteral("GetText"), {0, -1});
    EXPECT_EQ(text.toString(), "7:14 PM");
    QDBusConnection::disconnectFromBus(QStringLiteral("test-reader"));
}

} // namespace
} // namespace cw
