// Runs the real start-up on an X server with a window manager and uses Cratewise as a user
// would, with the keyboard only: another program's window covers it, the manager's own
// switching (Alt+Tab) brings it back and the keys typed land in Artist; a message box, the
// About box and Find are closed with a key and the next keys typed land in Artist again. The
// boxes are the real ones. Exit status: 0 all held, 1 some did not, 2 the probe could not run.
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "probe_support.h"
#include "services/qt_window_services.h"
#include "store/catalogue_file.h"
#include "support/test_support.h"
#include "x11_session.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

int failures = 0;

void fail(const QString& what) {
    std::printf("FAILED: %s\n", qPrintable(what));
    std::fflush(stdout);
    ++failures;
}

QString run(const QString& tool, const QStringList& args) {
    return cw::test::runTool(tool, args);
}

// The manager's active window, as _NET_ACTIVE_WINDOW on the root names it; 0 if none.
WId managersActiveWindow() {
    const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
    const auto m =
        id.match(run(QStringLiteral("xprop"), {"-root", QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return m.hasMatch() ? WId(m.captured(1).toULongLong(nullptr, 16)) : WId(0);
}

bool isActive(QWidget& w) {
    return QApplication::activeWindow() == &w && managersActiveWindow() == w.winId();
}

// Keys from the keyboard (XTEST), sent to no window in particular.
void keys(const QStringList& args) {
    run(QStringLiteral("xdotool"), args);
}

// Types text and waits until Artist holds it, wherever its caret stood.
void typeIntoArtist(cw::frmDataEnt& window, const QString& text, const QString& after) {
    const QString before = window.lineField(1)->text();
    keys({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    const auto reached = [&] {
        const QString now = window.lineField(1)->text();
        return now.size() == before.size() + text.size() && now.contains(text);
    };
    if (!QTest::qWaitFor(reached, 10000)) {
        fail(QStringLiteral("the keys typed after %1 did not reach Artist (it holds \"%2\")")
                 .arg(after, window.lineField(1)->text()));
    }
}

// What the window asks the manager to offer (_MOTIF_WM_HINTS functions: 0x8 minimize,
// 0x10 maximize), and what the manager offers: a fixed-size window never maximizes, and a
// dialog asks for no minimize (some managers still offer one in their window menu).
void checkAllowedActions(QWidget& w, const QString& what, bool dialog) {
    const QString props =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(w.winId()),
             QStringLiteral("_NET_WM_ALLOWED_ACTIONS"), QStringLiteral("_MOTIF_WM_HINTS")});
    std::printf("%s: %s", qPrintable(what), qPrintable(props));
    const QRegularExpression motif(
        QStringLiteral("_MOTIF_WM_HINTS\\S* = (0x[0-9a-f]+), (0x[0-9a-f]+)"));
    const auto m = motif.match(props);
    const uint functions = m.hasMatch() && (m.captured(1).toUInt(nullptr, 16) & 1) != 0
                               ? m.captured(2).toUInt(nullptr, 16)
                               : 0x1u; // no functions given: all
    if ((functions & (0x1u | 0x10u)) != 0 ||
        props.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) {
        fail(what + QStringLiteral(" is fixed in size but offers to maximize"));
    }
    if (dialog && (functions & (0x1u | 0x8u)) != 0) {
        fail(what + QStringLiteral(" asks for a minimize button (it would hide the main window)"));
    }
}

// The window w is a transient dialog of, in hex; empty when none.
QString transientFor(QWidget& w) {
    const QString prop =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.winId()),
                                      QStringLiteral("WM_TRANSIENT_FOR")});
    const QRegularExpression id(QStringLiteral("window id # 0x([0-9a-f]+)"));
    const auto m = id.match(prop);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Opens a window of ours with open, waits until the manager holds it active, closes it with
// the key given, and checks the main window is active again with the focus in Artist.
void closeWithKey(cw::frmDataEnt& window, const QString& what, const std::function<void()>& open,
                  const QString& key, bool dialog = true) {
    bool pressed = false;
    QTimer poll;
    poll.setInterval(50);
    poll.callOnTimeout([&] {
        QWidget* box = QApplication::activeWindow();
        if (!pressed && box && box != &window && managersActiveWindow() == box->winId()) {
            pressed = true;
            if (!dialog) {
                keys({QStringLiteral("key"), key});
                return;
            }
            checkAllowedActions(*box, what, true);
            // A transient dialog of the main window: the manager keeps it over the window and
            // never lists it apart.
            if (const QString transient = transientFor(*box);
                transient != QString::number(window.winId(), 16)) {
                fail(what + QStringLiteral(" is not a transient dialog of the main window (%1)")
                                .arg(transient));
            }
            keys({QStringLiteral("key"), key});
        }
    });
    poll.start();
    QTimer::singleShot(0, &poll, open);
    const bool back = QTest::qWaitFor([&] { return pressed && isActive(window); }, 10000);
    poll.stop();
    if (!pressed) {
        fail(what + QStringLiteral(" never became the active window"));
        return;
    }
    if (!back) {
        fail(QStringLiteral("after %1 closed, the main window is not active (the manager's "
                            "active window is 0x%2)")
                 .arg(what)
                 .arg(managersActiveWindow(), 0, 16));
    }
    typeIntoArtist(window, QStringLiteral("k"), what + QStringLiteral(" closed"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("not on an X server (platform %s)\n",
                    qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    if (!cw::test::waitForWindowManager()) {
        std::printf("no window manager came up\n");
        return 2;
    }

    QTemporaryDir dir;
    if (cw::test::oneAlbumCatalogueIn(dir).isEmpty()) {
        return 2;
    }

    // The real boxes, as a user meets them; the printer is never used here.
    cw::QtWindowServices services;
    cw::MemoryStatus status;
    status.memoryLoad = 50;
    const cw::FixedMemoryStatusSource source(status);
    cw::StartupOptions options;
    options.splashIntervalMs = 700;
    options.memorySource = &source;
    cw::CratewiseProgram program(services, options);
    if (!program.start()) {
        std::printf("the start-up ended the program\n");
        return 2;
    }
    cw::frmDataEnt& window = program.mainWindow();
    if (!QTest::qWaitFor([&] { return window.Data1()->Caption() == "Record: 1"; }, 10000) ||
        !QTest::qWaitFor([&] { return isActive(window); }, 10000)) {
        std::printf("the main window did not come up active\n");
        return 2;
    }

    // Another program's window on top of it, holding the keyboard.
    cw::test::Child cover;
    cover.process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("1280x1024+0+0"),
                         QStringLiteral("another program's window")});
    if (!QTest::qWaitFor(
            [&] {
                const WId active = managersActiveWindow();
                return active != 0 && active != window.winId() &&
                       QApplication::activeWindow() == nullptr;
            },
            10000)) {
        std::printf("the covering window did not take the keyboard\n");
        return 2;
    }
    const WId coverWindow = managersActiveWindow();

    // A box raised while none of our windows is active is still a dialog of the main window,
    // kept over it, never a free window behind the other program's.
    {
        QString transient;
        QTimer look;
        look.setInterval(50);
        look.callOnTimeout([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                transient = transientFor(*box);
                box->accept();
            }
        });
        look.start();
        services.messageBox(QStringLiteral("A box of ours"), cw::MsgExclamation, QString());
        look.stop();
        if (transient != QString::number(window.winId(), 16)) {
            fail(QStringLiteral("a box raised behind another program's window is not a dialog "
                                "of the main window (WM_TRANSIENT_FOR %1)")
                     .arg(transient.isEmpty() ? QStringLiteral("unset") : transient));
        }
    }
    // The cover takes the keys back, as a click on it would give them.
    keys({QStringLiteral("windowactivate"), QString::number(coverWindow)});
    if (!QTest::qWaitFor([&] { return managersActiveWindow() == coverWindow; }, 10000)) {
        std::printf("the covering window did not take the keyboard back\n");
        return 2;
    }

    // The manager's own switching, as a user presses it: Alt held, Tab, Alt let go, each a
    // key event of its own. A manager too busy to take the grab in time misses the Tab; the
    // user would press again, and so does the probe while the cover still holds the keys.
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        if (managersActiveWindow() != coverWindow) {
            break;
        }
        keys({QStringLiteral("keydown"), QStringLiteral("alt")});
        keys({QStringLiteral("key"), QStringLiteral("Tab")});
        keys({QStringLiteral("keyup"), QStringLiteral("alt")});
        back = QTest::qWaitFor([&] { return isActive(window); }, 4000);
    }
    if (!back) {
        fail(QStringLiteral("Alt+Tab did not bring the main window back"));
    } else {
        typeIntoArtist(window, QStringLiteral("xyz"), QStringLiteral("Alt+Tab"));
    }
    checkAllowedActions(window, QStringLiteral("the main window"), false);

    closeWithKey(
        window, QStringLiteral("the Delete Record box"),
        [&] { window.action("mnuDeleteRecord")->trigger(); }, QStringLiteral("Escape"));
    closeWithKey(
        window, QStringLiteral("the About box"), [&] { window.action("mnuAbout")->trigger(); },
        QStringLiteral("Return"));
    closeWithKey(
        window, QStringLiteral("Find"), [&] { window.action("mnuFindRecord")->trigger(); },
        QStringLiteral("alt+c"));
    // Secondary windows of their own, closed by the manager's own close key.
    closeWithKey(
        window, QStringLiteral("the help window"), [&] { window.action("mnuContents")->trigger(); },
        QStringLiteral("alt+F4"), false);
    closeWithKey(
        window, QStringLiteral("the report by artist"),
        [&] { window.action("mnuReportByArtist")->trigger(); }, QStringLiteral("alt+F4"), false);
    std::printf("Artist: \"%s\"\n", qPrintable(window.lineField(1)->text()));

    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        // Leave the typed text unstored: the close must not ask or fail on it.
        while (window.lineField(1)->isUndoAvailable()) {
            window.lineField(1)->undo();
        }
        window.close();
    });
    const int loopStatus = program.exec();
    QDir::setCurrent(QDir::tempPath());
    std::fflush(stdout);
    return loopStatus != 0 ? 2 : (failures == 0 ? 0 : 1);
}
