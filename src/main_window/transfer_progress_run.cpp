#include "main_window/transfer_progress_run.h"

#include "main_window/frm_data_ent.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace cw {

void runWithProgress(QWidget* parent, const QString& label,
                     const std::function<void(const TransferProgress&)>& work) {
    CancelToken token;
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<int> stage{int(TransferStage::CheckingRows)};
    TransferProgress progress;
    progress.cancel = &token;
    progress.report = [&](TransferStage s, std::int64_t d, std::int64_t t) {
        stage = int(s);
        done = d;
        total = t;
    };

    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("dlgTransferProgress"));
    dialog.setWindowTitle(kMainCaption);
    // Every window waits: the work may run on the main window's own connection, which Find
    // or a report would otherwise use at the same time.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown at once: until it is, the window would take commands while the work runs.
    dialog.setMinimumDuration(0);
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { token.cancel(); });

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        const std::int64_t t = total;
        if (TransferStage(stage.load()) == TransferStage::Committing) {
            dialog.setLabelText(QStringLiteral("Storing the albums..."));
            dialog.setCancelButton(nullptr); // the commit is one step: it cannot stop half way
            dialog.setRange(0, 0);
        } else if (t > 0) {
            dialog.setValue(int(std::min<std::int64_t>(1000, done * 1000 / t)));
        }
    });
    timer.start();
    loop.exec();
    worker.join();
    timer.stop();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace cw
