#include "app/startup.h"

#include "app/catalogue_holder.h"
#include "app/frm_info.h"
#include "app/frm_splash.h"
#include "app/memory_check.h"
#include "app/memory_status_source.h"
#include "app/termination_signals.h"
#include "main_window/frm_data_ent.h"
#include "services/bring_to_front.h"
#include "services/install_paths.h"
#include "services/modal_show.h"
#include "services/owner_activation.h"
#include "services/window_services.h"
#include "store/catalogue_file.h"
#include "store/catalogue_read_ahead.h"

#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <exception>

namespace cw {

CratewiseProgram::CratewiseProgram(WindowServices& services, const StartupOptions& options)
    : services_(services), options_(options),
      window_(std::make_unique<frmDataEnt>(services, options.cataloguePath.isEmpty()
                                                         ? catalogueFilePathInCurrentDirectory()
                                                         : options.cataloguePath)),
      about_(std::make_unique<AboutBox>(services, *window_,
                                        [this] { window_->mnuContents_Click(); })) {
    reactivateOwnerWhenWindowsClose(*window_);
    about_->setCatalogue(window_->cataloguePath());
    window_->setAboutCommand([this] { about_->showModal(); });
    QObject::connect(window_.get(), &frmDataEnt::endProgram, window_.get(),
                     [this](int status) { end(status); });
    // A logout, a closed terminal or Ctrl+C ends the program as its close box does.
    signals_ = std::make_unique<TerminationSignals>([this](int) { endForSession(); });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window_.get(),
                     [this](QSessionManager&) { endForSession(); });
    // A quit that came by none of those (the session manager's own) still stores the edit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window_.get(),
                     [this] { window_->endForSession(stderr); });
    listenForOtherStarts();
}

void CratewiseProgram::listenForOtherStarts() {
    if (holder_) {
        return;
    }
    auto holder =
        std::make_unique<HolderServer>(window_->cataloguePath(), HolderKind::Window, [this] {
            // During the splash the main window is hidden: the splash comes forward instead.
            QWidget* target =
                window_->isVisible() ? window_.get() : QApplication::activeModalWidget();
            if (target) {
                bringToFront(*target);
            }
        });
    if (holder->isListening()) {
        holder_ = std::move(holder);
    }
}

void CratewiseProgram::endForSession() {
    // A box (or the splash) runs its own event loop over the handler that raised it: close
    // every modal window, and end once only the main loop is left, so no handler goes on
    // after its box with the window gone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isModal()) {
            w->close();
        }
    }
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, window_.get(), [this] { endForSession(); });
        return;
    }
    window_->endForSession(stderr);
}

CratewiseProgram::~CratewiseProgram() {
    holder_.reset();
    // The About box belongs to the main window: let it go first.
    about_.reset();
}

void CratewiseProgram::end(int status) {
    if (!ended_) {
        ended_ = true;
        status_ = status;
    }
    // All windows go at once: every event loop, a modal box's included, returns.
    QApplication::exit(status_);
}

bool CratewiseProgram::start() {
    bool usable = false;
    try {
        usable = window_->Form_Load([this] { return loadPrelude(); });
    } catch (const std::exception& e) {
        // No handler of the start-up catches this; report it and end.
        services_.messageBox(QString::fromUtf8(e.what()), MsgExclamation, kApplicationTitle);
    }
    if (!usable) {
        // Ended meanwhile by a signal or the session: with the status that gave.
        if (!ended_) {
            ended_ = true;
            status_ = status_ != 0 ? status_ : 1;
        }
        return false;
    }
    // A catalogue made by this start exists only now.
    listenForOtherStarts();
    takeInput();
    return true;
}

void CratewiseProgram::takeInput() {
    // Disabling the window for the splash moved the focus on from Artist; put it back. The
    // splash that held the keyboard is gone, so the window asks for it, and the first keys
    // typed reach Artist without a click.
    window_->txtFields(1)->setFocus(Qt::OtherFocusReason);
    window_->raise();
    window_->activateWindow();
}

bool CratewiseProgram::loadPrelude() {
    // 1. The memory check, with the minimum free share in a 16-bit variable.
    const std::int16_t minimumFreeShare = kMinimumFreeShare;
    std::int32_t memoryLoad = 0, totalPhys = 0, availPhys = 0, totalPageFile = 0, availPageFile = 0,
                 totalVirtual = 0, availVirtual = 0;
    const MemoryStatusSource& source =
        options_.memorySource ? *options_.memorySource : systemMemoryStatusSource();
    try {
        if (!CheckSystemMemory(source, memoryLoad, totalPhys, availPhys, totalPageFile,
                               availPageFile, totalVirtual, availVirtual, minimumFreeShare)) {
            services_.messageBox(lowMemoryPrompt(memoryLoad), MsgExclamation, kLowMemoryTitle);
            return false;
        }
    } catch (const MemoryStatusError& e) {
        services_.messageBox(QString::fromUtf8(e.what()), MsgExclamation, kApplicationTitle);
        return false;
    }

    // 2. Hide the main window; it takes no input until the splash's timer enables it.
    window_->hide();
    window_->setEnabled(false);

    // While the splash is up, the pages the first record needs are read into the system's
    // cache, so a cold start does not wait on the disk once the splash has gone. The reading
    // ends before the catalogue is opened for real.
    CatalogueReadAhead readAhead(window_->cataloguePath());

    // 3. The splash, modally, until its timer closes it.
    auto splash = std::make_unique<frmSplash>(services_, *window_, options_.splashIntervalMs);
    showModal(*splash);
    readAhead.finish();

    // 4. Close it once more: it is closed already, so this opens nothing and discards it.
    splash->close();
    splash.reset();
    // A signal or the session's end during the splash: nothing is opened or made.
    return !ended_;
}

int CratewiseProgram::exec() {
    if (ended_) {
        return status_;
    }
    const int loopStatus = QApplication::exec();
    return status_ != 0 ? status_ : loopStatus;
}

int runCratewise(QApplication&, WindowServices& services, const StartupOptions& options) {
    CratewiseProgram program(services, options);
    if (!program.start()) {
        return program.exitStatus();
    }
    return program.exec();
}

} // namespace cw
