// Printing the current record through a real CUPS queue: the test starts a cupsd of its own
// on a socket in a temporary folder, adds a file-backed queue as that scheduler's default,
// prints from the window and reads the page the queue wrote. The machine's own scheduler and
// printers are never reached. It runs as root and as a normal user alike.
#include "main_window/frm_data_ent.h"
#include "reports/report_control.h"
#include "reports/report_output_window.h"
#include "store/catalogue_file.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// start() looks for each of these programs and names the first one missing, which makes the tests
// skip instead of fail.
const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kCupsReject = QStringLiteral("/usr/sbin/cupsreject");
const QString kPdfinfo = QStringLiteral("/usr/bin/pdfinfo");

// The queue's only filter hands the document on unchanged, so the file the queue writes is
// the PDF the program submitted. A queue without a filter would write nothing at all.
const QByteArray kCopyFilter = "#!/bin/sh\nexec cat \"${6:--}\"\n";

// A PostScript printer description just full enough for CUPS and Qt: two paper sizes with
// their margins, and the filter above for PDF.
QByteArray printerDescription(const QString& filter) {
    // The cupsFilter line gives the source type, a relative cost of 0 and the program by its full
    // path, as it lies outside CUPS's own filter folder. The imageable areas leave 18 points, a
    // quarter of an inch, on each side: on Letter, 612 by 792, they run from 18 to 594 and from 18
    // to 774.
    return QStringLiteral(
               "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
               "*PCFileName: \"CWTEST.PPD\"\n*Manufacturer: \"Cratewise\"\n"
               "*Product: \"(Cratewise test queue)\"\n*ModelName: \"Cratewise test queue\"\n"
               "*ShortNickName: \"Cratewise test queue\"\n*NickName: \"Cratewise test queue\"\n"
               "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n"
               "*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*cupsFilter: \"application/pdf 0 %1\"\n"
               "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
               "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n"
               "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
               "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: Letter\n"
               "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
               "*ImageableArea A4/A4: \"18 18 577 824\"\n"
               "*DefaultPaperDimension: Letter\n"
               "*PaperDimension Letter/Letter: \"612 792\"\n"
               "*PaperDimension A4/A4: \"595 842\"\n")
        .arg(filter)
        .toLatin1();
}

// A cupsd with its own configuration, spool and socket in a temporary folder, and one
// file-backed queue that writes into that folder. Stopped and removed again on destruction.
class PrivateCups {
public:
    // Empty when it runs; otherwise why it could not be set up.
    QString start() {
        // pdfinfo is used only to count pages after a print, but is asked for here as well, so
        // that a machine without it skips with a reason.
        for (const QString& needed : {kCupsd, kLpadmin, kCupsReject, kPdfinfo}) {
            if (!QFileInfo::exists(needed)) {
                return QStringLiteral("%1 is not installed").arg(needed);
            }
        }
        if (!root_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        // A cupsd run by root runs its filters as the lp user: they must reach the folder and
        // write their temporary files.
        const QDir root(root_.path());
        chmod(QFile::encodeName(root.path()).constData(), 0755);
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "out"}) {
            root.mkpath(QString::fromLatin1(sub));
        }
        // Writable by everyone, with the sticky bit so that users cannot remove each other's
        // files, as on /tmp itself.
        chmod(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), 01777);

        // A Unix socket's path has room for only about 100 bytes, so the folder must not lie deep.
        socket_ = root.filePath(QStringLiteral("cups.sock"));
        queue_ = QStringLiteral("cratewise_test_%1").arg(getpid());
        // Listen names the socket alone, so no network port is opened. The policy lets every
        // operation through without a password, which lets lpadmin and cupsreject run with nobody
        // there to answer a prompt.
        test::writeAll(root.filePath(QStringLiteral("etc/cupsd.conf")),
                       QStringLiteral("Listen %1\n"
                                      "LogLevel info\n"
                                      "Browsing Off\n"
                                      "WebInterface No\n"
                                      "DefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n"
                                      "</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                      "  </Limit>\n</Policy>\n")
                           .arg(socket_)
                           .toUtf8());
        // FileDevice Yes allows the file: address that the queue is given below, which cupsd
        // refuses by default. The other lines move what cupsd reads and writes into the temporary
        // folder; one arg() call fills in every %1.
        test::writeAll(root.filePath(QStringLiteral("etc/cups-files.conf")),
                       QStringLiteral("ServerRoot %1/etc\n"
                                      "RequestRoot %1/spool\n"
                                      "TempDir %1/tmp\n"
                                      "CacheDir %1/cache\n"
                                      "StateDir %1/state\n"
                                      "Printcap %1/printcap\n"
                                      "AccessLog %1/log/access_log\n"
                                      "ErrorLog %1/log/error_log\n"
                                      "PageLog %1/log/page_log\n"
                                      "FileDevice Yes\n")
                           .arg(root_.path())
                           .toUtf8());
        const QString filter = root.filePath(QStringLiteral("copy-filter"));
        test::writeAll(filter, kCopyFilter);
        // cupsd starts the filter as a program, under whichever user it runs filters as, so the
        // script needs execute permission for everyone.
        chmod(QFile::encodeName(filter).constData(), 0755);
        const QString description = root.filePath(QStringLiteral("cratewise-test.ppd"));
        test::writeAll(description, printerDescription(filter));

        // This process and every tool below talk to this cupsd only.
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        // The variable above serves the tools started later; this call sets the server for the
        // CUPS library inside this process.
        cupsSetServer(socket_.toLocal8Bit().constData());
        // PRINTER and LPDEST name a default destination that goes before the scheduler's own, so a
        // value from the user's shell would win over the test queue.
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");

        cupsd_.setProgram(kCupsd);
        // With -f cupsd stays in the foreground and so remains this QProcess's child, which the
        // loop below can watch and the destructor can stop.
        cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                             root.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                             root.filePath(QStringLiteral("etc/cups-files.conf"))});
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        // A test killed by its timeout takes its cupsd with it.
        cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cupsd_.start();
        if (!cupsd_.waitForStarted(10000)) {
            return QStringLiteral("cupsd could not start: %1").arg(cupsd_.errorString());
        }
        const QDeadlineTimer deadline(20000);
        // A started process is not yet a listening one. The socket is tried every 50 ms for up to
        // 20 seconds, and the wait ends early if cupsd exits; its output and error log then become
        // the reason returned.
        while (!schedulerAnswers()) {
            if (cupsd_.state() != QProcess::Running || deadline.hasExpired()) {
                return QStringLiteral("cupsd did not come up: %1%2")
                    .arg(QString::fromLocal8Bit(cupsd_.readAll()),
                         QString::fromLocal8Bit(
                             test::readAll(root.filePath(QStringLiteral("log/error_log")))));
            }
            QThread::msleep(50);
        }
        // After -p, the -E enables the queue and lets it accept jobs; put before -p, the same
        // letter would ask for encryption instead.
        QString error =
            run(kLpadmin,
                {QStringLiteral("-p"), queue_, QStringLiteral("-E"), QStringLiteral("-v"),
                 QUrl::fromLocalFile(outputFile()).toString(), QStringLiteral("-P"), description});
        if (error.isEmpty()) {
            // Makes the queue the default, which is where a window with no printer of its own
            // prints.
            error = run(kLpadmin, {QStringLiteral("-d"), queue_});
        }
        return error.isEmpty() ? QString() : QStringLiteral("lpadmin failed: %1").arg(error);
    }

    // Runs before the members are destroyed, so cupsd has been stopped by the time root_ deletes
    // the folder it works in. It is asked to end first and killed only after 10 seconds. If
    // start() gave up before launching it, there is nothing to stop.
    ~PrivateCups() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(5000);
            }
        }
    }

    const QString& queue() const { return queue_; }
    QString outputFolder() const { return QDir(root_.path()).filePath(QStringLiteral("out")); }
    // Where the queue writes each job (the last one is kept).
    QString outputFile() const { return QDir(outputFolder()).filePath(QStringLiteral("job.pdf")); }
    QString errorLog() const {
        return QString::fromLocal8Bit(
            test::readAll(QDir(root_.path()).filePath(QStringLiteral("log/error_log"))));
    }

    // Empty on success; otherwise the tool's output.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket_);
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        // waitForFinished also gives false for a program that could not be started, so that case
        // ends here too and the result is never taken for success.
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished(5000);
            return QStringLiteral("%1 did not finish").arg(program);
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            const QString out = QString::fromLocal8Bit(tool.readAll()).trimmed();
            // An empty text would mean success to the caller, so a tool that fails without a word
            // gets a message made for it.
            return out.isEmpty() ? QStringLiteral("%1 failed").arg(program) : out;
        }
        return QString();
    }

    // The states of the queue's jobs, oldest first.
    QList<ipp_jstate_t> jobStates() const {
        cups_job_t* jobs = nullptr;
        // The 0 asks for the jobs of all users and CUPS_WHICHJOBS_ALL includes finished ones, so a
        // job stays in the list after printing. On an error the count is -1: the loop does not run
        // and the list comes back empty.
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_.toUtf8().constData(), 0,
                                       CUPS_WHICHJOBS_ALL);
        QList<ipp_jstate_t> states;
        for (int i = 0; i < count; ++i) {
            states.append(jobs[i].state);
        }
        cupsFreeJobs(count, jobs);
        return states;
    }

private:
    // Opens a connection and closes it again, sending no request. A host that begins with a slash
    // is taken as a socket path, so the port of 0 plays no part; each try gives up after 1000 ms.
    bool schedulerAnswers() const {
        http_t* http = httpConnect2(socket_.toLocal8Bit().constData(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
        if (!http) {
            return false;
        }
        httpClose(http);
        return true;
    }

    QTemporaryDir root_{QDir::temp().filePath(QStringLiteral("cratewise-cups-XXXXXX"))};
    QString socket_;
    QString queue_;
    QProcess cupsd_;
};

// Returns -1 when pdfinfo fails, runs over its time or prints no page line, so that a failure
// cannot pass for a page count.
int pdfinfoPages(const QString& path) {
    QProcess info;
    info.start(kPdfinfo, {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) {
        return -1;
    }
    // With MultilineOption the ^ matches at the start of every line, which finds the "Pages:" line
    // wherever it stands in the output.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(QString::fromLocal8Bit(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A stopped job counts as finished although CUPS could resume it: nothing in these tests would, so
// waiting on is no use, and the check for COMPLETED then fails with the error log.
bool isFinished(ipp_jstate_t state) {
    return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_ABORTED ||
           state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_STOPPED;
}

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // When the queue cannot be set up, the skip leaves SetUp here and the test body does not
        // run, so window_ is not used while it is null.
        const QString why = cups_.start();
        if (!why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        services_.setPrinter(nullptr); // the system's default printer, as the product prints
        window_ = std::make_unique<frmDataEnt>(services_, dir_.file("Cratewise Data.cwf"));
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        window_->lineField(1)->setFocus();
        window_->lineField(1)->setText(QStringLiteral("Miles Davis"));
        window_->lineField(2)->setText(QStringLiteral("Kind of Blue"));
        window_->cboMedium()->setEditText(QStringLiteral("Vinyl"));
    }

    QStringList shownValues() const {
        return {window_->lineField(1)->text(), window_->lineField(2)->text(),
                window_->cboMedium()->currentText()};
    }

    QStringList outputPdfs() const {
        return QDir(cups_.outputFolder())
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    // Declared first and so destroyed last: the window and its services are gone before the
    // scheduler stops.
    PrivateCups cups_;
    test::TempCurrentDir dir_;
    RecordingWindowServices services_;
    std::unique_ptr<frmDataEnt> window_;
};

TEST_F(CupsPrintTest, CtrlPPrintsOnePageThroughTheDefaultQueue) {
    const QStringList before = shownValues();
    QTest::keyClick(window_->lineField(1), Qt::Key_P, Qt::ControlModifier);
    // No box means only that the queue took the job. Whether it was printed shows later, in the
    // job's state.
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(shownValues(), before);

    // The queue works on its own time; wait for the job to finish.
    QList<ipp_jstate_t> states;
    const QDeadlineTimer deadline(120000);
    // The wait ends only on exactly one finished job. Were there two, it would run to its limit
    // and the ASSERT on the size would fail. qWait, unlike a plain sleep, keeps the window's
    // events going between looks.
    do {
        states = cups_.jobStates();
        if (states.size() == 1 && isFinished(states.first())) {
            break;
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    ASSERT_EQ(states.size(), 1);
    ASSERT_EQ(states.first(), IPP_JSTATE_COMPLETED) << cups_.errorLog().toStdString();

    const QStringList pdfs = outputPdfs();
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(pdfinfoPages(QDir(cups_.outputFolder()).filePath(pdfs.first())), 1);
}

TEST_F(CupsPrintTest, AQueueThatRefusesJobsIsAFailureFromMenuAndToolbar) {
    // cupsreject leaves the queue in place and still the default, so a printer is found and the
    // failure comes when the job is handed over.
    ASSERT_EQ(cups_.run(kCupsReject, {cups_.queue()}), QString());
    const QStringList before = shownValues();

    QTest::keyClick(window_->lineField(1), Qt::Key_P, Qt::ControlModifier);
    window_->printFromToolbar();

    // Box 0 comes from Ctrl+P and box 1 from the toolbar. Each has its own wording and style, and
    // only the toolbar's text ends in a full stop.
    ASSERT_EQ(services_.boxes().size(), 2);
    EXPECT_EQ(services_.boxes().at(0).prompt, QStringLiteral("Unable to print the record"));
    EXPECT_EQ(services_.boxes().at(0).style, MsgExclamation);
    EXPECT_EQ(services_.boxes().at(1).prompt, QStringLiteral("Unable to print record."));
    EXPECT_EQ(services_.boxes().at(1).style, MsgOkOnly);
    for (const auto& box : services_.boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("Cratewise 1.0"));
    }
    EXPECT_EQ(shownValues(), before);
    // A refused job never enters the queue, so there is no aborted entry to find either.
    EXPECT_TRUE(cups_.jobStates().isEmpty());
    EXPECT_TRUE(outputPdfs().isEmpty());
}

// A report goes to the queue by the same submission as the window's print: printed when the
// queue takes it, a failure said in a box when the queue refuses jobs.
TEST_F(CupsPrintTest, AReportPrintsThroughTheQueueAndARefusingQueueIsAFailure) {
    const QString catalogue = dir_.file("Cratewise Data.cwf");
    // The same path the window was given in SetUp; the file gets its two albums before the report
    // runs.
    createCatalogueFile(catalogue);
    test::execSql(catalogue, "INSERT INTO Alblums (Artist, Title) VALUES ('Nick Drake', 'Pink "
                             "Moon'), ('Björk', 'Post')");
    ReportOutputWindow* report = window_->Report1()->run();
    ASSERT_NE(report, nullptr) << services_.boxes().value(0).prompt.toStdString();
    // One print choice, left at its defaults, is queued ahead of each print() call.
    services_.queuePrintChoice(PrintChoice{});
    report->print();
    EXPECT_TRUE(services_.boxes().isEmpty());
    QList<ipp_jstate_t> states;
    const QDeadlineTimer deadline(120000);
    do {
        states = cups_.jobStates();
        if (states.size() == 1 && isFinished(states.first())) {
            break;
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    ASSERT_EQ(states.size(), 1);
    ASSERT_EQ(states.first(), IPP_JSTATE_COMPLETED) << cups_.errorLog().toStdString();
    ASSERT_EQ(outputPdfs().size(), 1);
    // The expected number is the report's own page count, so the check holds however its albums
    // are laid out.
    EXPECT_EQ(pdfinfoPages(QDir(cups_.outputFolder()).filePath(outputPdfs().first())),
              report->pageCount());

    ASSERT_EQ(cups_.run(kCupsReject, {cups_.queue()}), QString());
    services_.queuePrintChoice(PrintChoice{});
    report->print();
    // The first print left no box, as checked above, so this one belongs to the refused print.
    ASSERT_EQ(services_.boxes().size(), 1);
    // Only the beginning is compared, since the reason after the colon varies. Unlike the record's
    // messages, this one names the printer.
    EXPECT_TRUE(services_.boxes().front().prompt.startsWith(
        QStringLiteral("Unable to print the report: The printer \"%1\" did not take the job: ")
            .arg(cups_.queue())))
        << services_.boxes().front().prompt.toStdString();
    EXPECT_EQ(services_.boxes().front().style, MsgExclamation);
    // The completed job is still listed, so the count stays at 1; had the refused print got
    // through, it would be 2.
    EXPECT_EQ(cups_.jobStates().size(), 1);
}

} // namespace
} // namespace cw
