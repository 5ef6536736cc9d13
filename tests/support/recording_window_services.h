#pragma once

#include "services/qt_window_services.h"

#include <QList>
#include <QQueue>

namespace cw {

// A printer for tests whose every job fails with the given reason, as a queue that refuses
// jobs would.
class FailingPrinter final : public WindowPrinter {
public:
    explicit FailingPrinter(QString reason = QStringLiteral("The print job failed."))
        : reason_(std::move(reason)) {}
    void printImage(const QImage& image, double logicalDpi) override;
    void printPdf(const QString& pdfPath, const PrintJob& job) override;
    int attempts() const { return attempts_; }

private:
    QString reason_;
    int attempts_ = 0;
};

// Window services for tests: message boxes are answered from a queue (OK, or Yes for a
// question, when the queue is empty) and every box, beep and pointer change is logged.
// Selection, clipboard and file test are the real ones, so the real widgets are exercised.
// Prints go to a PDF file at /dev/null unless a test chooses another printer (setPrinter).
// The print and save dialogs are answered from queues of their own (cancelled when empty),
// and what each was asked is logged.
class RecordingWindowServices : public QtWindowServices {
public:
    struct Box {
        QString prompt;
        int style = 0;
        QString title; // as shown: the application title when none was passed
    };
    enum class EventKind { Box, Beep, Pointer };
    struct Event {
        EventKind kind;
        int value = 0; // the pointer, for Pointer events
        QString text;  // the prompt, for Box events
    };

    RecordingWindowServices();

    MessageAnswer messageBox(const QString& prompt, int style = MsgOkOnly,
                             const QString& title = QString()) override;
    void beep() override;
    void setMousePointer(int pointer) override;

    std::optional<PrintChoice> choosePrinter(QWidget* parent, const PrintRequest& request) override;
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                           const QString& filter) override;
    void printDocument(const QString& pdfPath, const PrintJob& job) override;

    void queueAnswer(MessageAnswer answer) { answers_.enqueue(answer); }
    // The next print dialog's answer; nullopt cancels it.
    void queuePrintChoice(std::optional<PrintChoice> choice) { printChoices_.enqueue(choice); }
    // The next save dialog's answer; the empty text cancels it.
    void queueSaveFile(const QString& path) { saveFiles_.enqueue(path); }

    struct SaveRequest {
        QString title;
        QString suggestedPath;
        QString filter;
    };
    const QList<PrintRequest>& printRequests() const { return printRequests_; }
    const QList<SaveRequest>& saveRequests() const { return saveRequests_; }
    const QList<PrintJob>& printJobs() const { return printJobs_; }
    const QList<Box>& boxes() const { return boxes_; }
    const QList<Event>& events() const { return events_; }
    int beeps() const { return beeps_; }
    QList<int> pointerChanges() const;
    void clearLog();

private:
    QQueue<MessageAnswer> answers_;
    QQueue<std::optional<PrintChoice>> printChoices_;
    QQueue<QString> saveFiles_;
    QList<PrintRequest> printRequests_;
    QList<SaveRequest> saveRequests_;
    QList<PrintJob> printJobs_;
    QList<Box> boxes_;
    QList<Event> events_;
    int beeps_ = 0;
};

} // namespace cw
