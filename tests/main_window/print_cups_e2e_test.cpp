// Printing the current record through a real CUPS queue: the test starts a cupsd of its own
// on a private socket, adds a cups-pdf printer as the default, prints from the window, and
// finds the page in cups-pdf's output folder. It needs root (cupsd and cups-pdf run as root).
#include "main_window/frm_data_ent.h"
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
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kCupsReject = QStringLiteral("/usr/sbin/cupsreject");
const QString kCupsPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kCupsPdfPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString kPdfinfo = QStringLiteral("/usr/bin/pdfinfo");
// cups-pdf reads the settings of the instance named in its device URI from here only.
const QString kCupsPdfConfigFolder = QStringLiteral("/etc/cups");

// A cupsd with its own configuration, spool and socket in a temporary folder, and one
// cups-pdf queue that writes into that folder. Stopped and removed again on destruction.
class PrivateCups {
public:
    // Empty when it runs; otherwise why it could not be set up.
    QString start() {
        if (geteuid() != 0) {
            return QStringLiteral("needs root: it starts its own cupsd and adds a printer");
        }
        for (const QString& needed :
             {kCupsd, kLpadmin, kCupsReject, kCupsPdfBackend, kCupsPdfPpd, kPdfinfo}) {
            if (!QFileInfo::exists(needed)) {
                return QStringLiteral("%1 is not installed").arg(needed);
            }
        }
        if (!root_.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        // Filters run as the lp user: they must reach the folder and write their temp files.
        const QDir root(root_.path());
        chmod(QFile::encodeName(root.path()).constData(), 0755);
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "out", "cpspool"}) {
            root.mkpath(QString::fromLatin1(sub));
        }
        chmod(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), 01777);

        socket_ = root.filePath(QStringLiteral("cups.sock"));
        queue_ = QStringLiteral("cratewise_test_%1").arg(getpid());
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
        test::writeAll(root.filePath(QStringLiteral("etc/cups-files.conf")),
                       QStringLiteral("ServerRoot %1/etc\n"
                                      "RequestRoot %1/spool\n"
                                      "TempDir %1/tmp\n"
                                      "CacheDir %1/cache\n"
                                      "StateDir %1/state\n"
                                      "Printcap %1/printcap\n"
                                      "AccessLog %1/log/access_log\n"
                                      "ErrorLog %1/log/error_log\n"
                                      "PageLog %1/log/page_log\n")
                           .arg(root_.path())
                           .toUtf8());
        cupsPdfConfig_ =
            QDir(kCupsPdfConfigFolder).filePath(QStringLiteral("cups-pdf-%1.conf").arg(queue_));
        test::writeAll(cupsPdfConfig_, QStringLiteral("Out %1/out\n"
                                                      "AnonDirName %1/out\n"
                                                      "Spool %1/cpspool\n"
                                                      "Log %1/log\n")
                                           .arg(root_.path())
                                           .toUtf8());

        // This process and every tool below talk to this cupsd only.
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        cupsSetServer(socket_.toLocal8Bit().constData());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");

        cupsd_.setProgram(kCupsd);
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
        while (!schedulerAnswers()) {
            if (cupsd_.state() != QProcess::Running || deadline.hasExpired()) {
                return QStringLiteral("cupsd did not come up: %1%2")
                    .arg(QString::fromLocal8Bit(cupsd_.readAll()),
                         QString::fromLocal8Bit(
                             test::readAll(root.filePath(QStringLiteral("log/error_log")))));
            }
            QThread::msleep(50);
        }
        QString error =
            run(kLpadmin,
                {QStringLiteral("-p"), queue_, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("cups-pdf:/%1").arg(queue_), QStringLiteral("-P"), kCupsPdfPpd});
        if (error.isEmpty()) {
            error = run(kLpadmin, {QStringLiteral("-d"), queue_});
        }
        return error.isEmpty() ? QString() : QStringLiteral("lpadmin failed: %1").arg(error);
    }

    ~PrivateCups() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(5000);
            }
        }
        if (!cupsPdfConfig_.isEmpty()) {
            QFile::remove(cupsPdfConfig_);
        }
    }

    const QString& queue() const { return queue_; }
    QString outputFolder() const { return QDir(root_.path()).filePath(QStringLiteral("out")); }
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
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished(5000);
            return QStringLiteral("%1 did not finish").arg(program);
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
            const QString out = QString::fromLocal8Bit(tool.readAll()).trimmed();
            return out.isEmpty() ? QStringLiteral("%1 failed").arg(program) : out;
        }
        return QString();
    }

    // The states of the queue's jobs, oldest first.
    QList<ipp_jstate_t> jobStates() const {
        cups_job_t* jobs = nullptr;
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
    QString cupsPdfConfig_;
    QProcess cupsd_;
};

int pdfinfoPages(const QString& path) {
    QProcess info;
    info.start(kPdfinfo, {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0) {
        return -1;
    }
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(QString::fromLocal8Bit(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool isFinished(ipp_jstate_t state) {
    return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_ABORTED ||
           state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_STOPPED;
}

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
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

    PrivateCups cups_;
    test::TempCurrentDir dir_;
    RecordingWindowServices services_;
    std::unique_ptr<frmDataEnt> window_;
};

TEST_F(CupsPrintTest, CtrlPPrintsOnePageThroughTheDefaultQueue) {
    const QStringList before = shownValues();
    QTest::keyClick(window_->lineField(1), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(services_.boxes().isEmpty());
    EXPECT_EQ(shownValues(), before);

    // The queue works on its own time; wait for the job to finish.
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

    const QStringList pdfs = outputPdfs();
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(pdfinfoPages(QDir(cups_.outputFolder()).filePath(pdfs.first())), 1);
}

TEST_F(CupsPrintTest, AQueueThatRefusesJobsIsAFailureFromMenuAndToolbar) {
    ASSERT_EQ(cups_.run(kCupsReject, {cups_.queue()}), QString());
    const QStringList before = shownValues();

    QTest::keyClick(window_->lineField(1), Qt::Key_P, Qt::ControlModifier);
    window_->printFromToolbar();

    ASSERT_EQ(services_.boxes().size(), 2);
    EXPECT_EQ(services_.boxes().at(0).prompt, QStringLiteral("Unable to print the record"));
    EXPECT_EQ(services_.boxes().at(0).style, MsgExclamation);
    EXPECT_EQ(services_.boxes().at(1).prompt, QStringLiteral("Unable to print record."));
    EXPECT_EQ(services_.boxes().at(1).style, MsgOkOnly);
    for (const auto& box : services_.boxes()) {
        EXPECT_EQ(box.title, QStringLiteral("Cratewise 1.0"));
    }
    EXPECT_EQ(shownValues(), before);
    EXPECT_TRUE(cups_.jobStates().isEmpty());
    EXPECT_TRUE(outputPdfs().isEmpty());
}

} // namespace
} // namespace cw
