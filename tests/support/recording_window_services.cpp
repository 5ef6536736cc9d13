/*
 * Stands in for the window services and printers that the code under test calls, so a test can run
 * dialogs without a person and then read back what happened. Boxes and dialogs are logged first,
 * then answered from queues in the order the test filled them, with a fixed reply once a queue is
 * empty. Boxes, beeps and pointer changes also go into one shared event list, which keeps their
 * order relative to one another. Pointer changes and document prints are passed on to the real
 * base class after logging.
 */
#include "support/recording_window_services.h"

namespace cw {

void FailingPrinter::printImage(const QImage& image, double logicalDpi) {
    (void)image;
    (void)logicalDpi;
    // Counted before the throw, so a test can tell a refused job from one that was not tried.
    ++attempts_;
    throw PrintError(reason_);
}

void FailingPrinter::printPdf(const QString& pdfPath, const PrintJob& job) {
    (void)pdfPath;
    (void)job;
    ++attempts_;
    throw PrintError(reason_);
}

RecordingWindowServices::RecordingWindowServices()
    : QtWindowServices(makePdfPrinter(QStringLiteral("/dev/null"))) {}

MessageAnswer RecordingWindowServices::messageBox(const QString& prompt, int style,
                                                  const QString& title) {
    boxes_.append(Box{prompt, style, title.isEmpty() ? kApplicationTitle : title});
    events_.append(Event{EventKind::Box, style, prompt});
    // With no answer queued, both question styles get Yes and any other style gets Ok.
    if (!answers_.isEmpty()) {
        return answers_.dequeue();
    }
    return style == MsgYesNoQuestion || style == MsgYesNoCancelQuestion ? MessageAnswer::Yes
                                                                        : MessageAnswer::Ok;
}

void RecordingWindowServices::beep() {
    ++beeps_;
    events_.append(Event{EventKind::Beep, 0, QString()});
}

void RecordingWindowServices::setMousePointer(int pointer) {
    events_.append(Event{EventKind::Pointer, pointer, QString()});
    QtWindowServices::setMousePointer(pointer);
}

std::optional<PrintChoice> RecordingWindowServices::choosePrinter(QWidget* parent,
                                                                  const PrintRequest& request) {
    (void)parent;
    printRequests_.append(request);
    return printChoices_.isEmpty() ? std::nullopt : printChoices_.dequeue();
}

QString RecordingWindowServices::chooseSaveFile(QWidget* parent, const QString& title,
                                                const QString& suggestedPath,
                                                const QString& filter) {
    (void)parent;
    saveRequests_.append(SaveRequest{title, suggestedPath, filter});
    return saveFiles_.isEmpty() ? QString() : saveFiles_.dequeue();
}

void RecordingWindowServices::printDocument(const QString& pdfPath, const PrintJob& job) {
    // Logged before the base call, so the job stays in the list even when printing throws.
    printJobs_.append(job);
    QtWindowServices::printDocument(pdfPath, job);
}

QList<int> RecordingWindowServices::pointerChanges() const {
    QList<int> out;
    for (const Event& e : events_) {
        if (e.kind == EventKind::Pointer) {
            out.append(e.value);
        }
    }
    return out;
}

// Queued answers, print choices and save paths are kept; just the record of what happened is
// emptied.
void RecordingWindowServices::clearLog() {
    boxes_.clear();
    printRequests_.clear();
    saveRequests_.clear();
    printJobs_.clear();
    events_.clear();
    beeps_ = 0;
}

} // namespace cw
