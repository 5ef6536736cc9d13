// A catalogue whose AUTOINCREMENT has handed out the largest key there is: SQLite answers
// every insert as if the disk were full. The window and the command line say what is really
// wrong, and Exit still lets the user leave, once asked about the edit.
#include "app/command_line.h"
#include "transfer/transfer_command.h"
#include "window_fixture.h"

#include <QSignalSpy>
#include <QTextStream>

namespace cw {
namespace {

class UsedUpKeysTest : public test::WindowFixture {
protected:
    void SetUp() override {
        makeCatalogue();
        test::execSql(path, "INSERT INTO Alblums (Alblum_ID, Artist) VALUES "
                            "(9223372036854775807, 'The last number')");
    }
};

constexpr char kSaid[] = "has used up its record numbers (the largest key is 9223372036854775807)";

TEST_F(UsedUpKeysTest, ANewRecordIsRefusedInPlainWordsAndExitAsksThenLeaves) {
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(int(answer));
        startWindow();
        key(Qt::Key_N, Qt::ControlModifier);
        type(field(1), "One more");
        services.clearLog();
        key(Qt::Key_F2);
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(kSaid))
            << services.boxes()[0].prompt.toStdString();
        EXPECT_FALSE(services.boxes()[0].prompt.contains("disk is full"));
        EXPECT_EQ(text(1), "One more");

        services.clearLog();
        services.queueAnswer(answer);
        QSignalSpy end(window.get(), &frmDataEnt::endProgram);
        window->action("mnuExit")->trigger();
        ASSERT_EQ(services.boxes().size(), 1);
        EXPECT_TRUE(services.boxes()[0].prompt.contains(kSaid));
        EXPECT_TRUE(services.boxes()[0].prompt.contains("Discard"));
        EXPECT_EQ(end.count(), answer == MessageAnswer::Yes ? 1 : 0);
        if (answer == MessageAnswer::No) {
            EXPECT_EQ(text(1), "One more"); // kept on screen
        }
        window.reset();
    }
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "1");
}

TEST_F(UsedUpKeysTest, AnImportSaysSoAndStoresNothing) {
    const QString csv = dir.file(QStringLiteral("albums.csv"));
    test::writeAll(csv, "Artist,Title\nCan,Tago Mago\n");
    QString out, err;
    QTextStream o(&out), e(&err);
    EXPECT_EQ(runTransferCommand(parseCommandLine({"--import", csv}).transfer, o, e), 1);
    e.flush();
    EXPECT_TRUE(err.contains(QLatin1String(kSaid))) << err.toStdString();
    EXPECT_EQ(stored("SELECT count(*) FROM Alblums"), "1");
}

} // namespace
} // namespace cw
