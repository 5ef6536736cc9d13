/*
 * Draws a range of report pages into a PDF and divides a long range among threads. A single part
 * goes straight to the output; several go to temporary files, which one more thread joins in page
 * order. The workers share a page counter and a stop flag, while the calling thread wakes at
 * intervals, hands the counter to the progress callback and raises the flag when the callback
 * declines. A worker's exception is stored and thrown again on the calling thread once the workers
 * have been joined.
 */
#include "reports/report_pdf_writer.h"

#include "reports/report_layout.h"
#include "reports/report_pdf_merge.h"
#include "reports/report_text_cache.h"
#include "store/temp_folder.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace cw {
namespace {

// Below this many pages a part is not worth its thread and the joining.
constexpr int kPagesPerPart = 200;
constexpr unsigned kMaxParts = 4;
const QString kCreator = QStringLiteral("Cratewise 1.0");

// The paper fitted into the device's page, centred, keeping its proportions.
QRectF fitted(QSizeF paper, QSizeF page) {
    // The smaller ratio makes both sides fit: paper 200 x 100 on a page 100 x 100 gives 0.5, so
    // 100 x 50 with 25 left above and below.
    const double s = std::min(page.width() / paper.width(), page.height() / paper.height());
    const QSizeF size = paper * s;
    return QRectF(QPointF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2),
                  size);
}

// Draws pages first..last into a PDF on out, reading rows on a connection of its own.
void drawPart(const ReportLayout& layout, QIODevice& out, int first, int last,
              const QPageLayout& paper, std::atomic<int>& done, const std::atomic<bool>& stop) {
    ReportSource source(layout.cataloguePath(), layout.definition());
    ReportTextCache text;
    QPdfWriter writer(&out);
    // At 72 dots per inch a device unit is one point, so the width and height used below are in
    // points.
    writer.setResolution(72);
    writer.setPageLayout(paper);
    writer.setTitle(layout.definition().title);
    writer.setCreator(kCreator);
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw std::runtime_error("the PDF could not be started");
    }
    // The flag is looked at between pages, so a page already begun is drawn to its end.
    for (int page = first; page <= last && !stop.load(); ++page) {
        // The writer starts out with a first page, so only the later ones are asked for.
        if (page > first && !writer.newPage()) {
            painter.end();
            throw std::runtime_error("a new page could not be started");
        }
        const PageContent content = layout.contentFor(page, source);
        layout.paintContent(content, painter,
                            fitted(layout.format().size, QSizeF(writer.width(), writer.height())),
                            text);
        done.fetch_add(1);
    }
    if (!painter.end()) {
        throw std::runtime_error("the PDF could not be finished");
    }
}

} // namespace

bool writeReportPdf(const ReportLayout& layout, QIODevice& out, int first, int last,
                    const QPageLayout& paper, const std::function<bool(int)>& progress) {
    const int pages = last - first + 1;
    // Whole division: 399 pages make one part, 400 make two, and from 800 on there are four if the
    // machine has as many threads. hardware_concurrency may return 0, and the inner max keeps the
    // upper bound from falling below the lower one.
    const unsigned parts = std::clamp<unsigned>(
        unsigned(pages / kPagesPerPart), 1,
        std::max(1u, std::min(kMaxParts, std::thread::hardware_concurrency())));

    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    unsigned running = parts;
    // A slot for each part, so workers store failures without a lock; they are read only after the
    // threads have been joined.
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < parts && parts > 1; ++i) {
        auto file = std::make_unique<QTemporaryFile>(
            QDir(tempFolder()).filePath(QStringLiteral("cratewise-report-part-XXXXXX.pdf")));
        if (!file->open()) {
            throw std::runtime_error(QStringLiteral("no temporary file can be made in \"%1\": %2")
                                         .arg(tempFolder(), file->errorString().toLower())
                                         .toStdString());
        }
        files.push_back(std::move(file));
    }
    auto part = [&](unsigned i) {
        // Multiplied in 64 bits before dividing, so a large page count does not overflow. A part
        // ends just before the next one's start, leaving no gap or overlap: 401 pages in two parts
        // from page 0 are 0 to 199 and 200 to 400.
        const int from = first + int(std::int64_t(pages) * i / parts);
        const int to = first + int(std::int64_t(pages) * (i + 1) / parts) - 1;
        try {
            drawPart(layout, parts > 1 ? *files[i] : out, from, to, paper, done, stop);
        } catch (...) {
            // An exception leaving a thread would end the program, so it is kept here; the flag
            // makes the other parts give up early.
            failures[i] = std::current_exception();
            stop.store(true);
        }
        // This has to run after a failure too, or the waiting loop would never end.
        const std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    };
    // The caller's thread only waits and reports progress, so its window stays responsive.
    bool cancelled = false;
    auto waitForWorkers = [&] {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // The timeout lets progress be reported while no worker ends. The lock is released
            // during the callback, so a slow one does not hold up a worker that is finishing.
            ended.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            if (!cancelled && !progress(done.load())) {
                cancelled = true;
                stop.store(true);
            }
            lock.lock();
        }
    };
    // A first look before any work, so a job cancelled at once does none.
    if (!progress(0)) {
        return false;
    }
    for (unsigned i = 0; i < parts; ++i) {
        workers.emplace_back(part, i);
    }
    waitForWorkers();
    for (std::thread& w : workers) {
        w.join();
    }
    workers.clear();
    // Failures come before the cancel check, so an error is thrown even if the job was also
    // cancelled; of several, the one from the earliest part wins.
    for (const std::exception_ptr& f : failures) {
        if (f) {
            std::rethrow_exception(f);
        }
    }
    if (cancelled) {
        return false;
    }
    if (parts > 1) {
        std::vector<QString> names;
        for (const auto& f : files) {
            // The join opens the parts by name, so buffered data must be on disk first. Closing
            // does not delete a QTemporaryFile; that happens when files is destroyed.
            f->close();
            names.push_back(f->fileName());
        }
        // No worker is alive at this point, so this needs no lock.
        running = 1;
        workers.emplace_back([&] {
            try {
                // The join does not look at stop, so a cancel during it takes effect only when it
                // has ended.
                mergeQtPdfs(names, out, layout.definition().title, kCreator);
            } catch (...) {
                failures[0] = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            --running;
            ended.notify_all();
        });
        waitForWorkers();
        workers.front().join();
        if (failures[0]) {
            std::rethrow_exception(failures[0]);
        }
        if (cancelled) {
            return false;
        }
    }
    progress(pages);
    return true;
}

} // namespace cw
