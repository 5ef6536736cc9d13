// screen_floor: the floor of bench_screen's figures, what Qt and X11 need for the same
// pixels. A window of the main window's size and caption with an Artist and a Title box where
// the main window has them, showing the catalogue's first records; F2, F3, F5 and F6 show the
// next, previous, first and last of them with texts already in memory. Run in a folder that
// holds a catalogue, as the program is; with none it shows fixed texts.
#include "main_window/frm_data_ent.h"
#include "services/twips.h"
#include "store/catalogue_schema.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <sqlite3.h>
#include <vector>

namespace {

struct Texts {
    QString artist, title;
};

std::vector<Texts> read(const char* sql) {
    std::vector<Texts> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(cw::kCatalogueFileName, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                rows.push_back(
                    {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)))});
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The records the driver pages through: the first twelve, and the last.
    std::vector<Texts> records =
        read("SELECT Artist, Title FROM Alblums ORDER BY Alblum_ID LIMIT 12");
    const std::vector<Texts> last =
        read("SELECT Artist, Title FROM Alblums ORDER BY Alblum_ID DESC LIMIT 1");
    if (records.empty()) {
        records = {{QStringLiteral("Floor Artist"), QStringLiteral("Floor Title")}};
    }
    const Texts lastRecord = last.empty() ? records.back() : last.front();

    QMainWindow window;
    window.setWindowTitle(cw::kMainCaption);
    window.menuBar()->addMenu(QStringLiteral("&File"));
    auto* client = new QWidget(&window);
    client->setFixedSize(cw::twipsSize(9345, 6390));
    window.setCentralWidget(client);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* artist = new QLineEdit(client);
    artist->setGeometry(cw::twipsRect(2160, 1200, 2295, 285));
    auto* title = new QLineEdit(client);
    title->setGeometry(cw::twipsRect(2160, 1560, 2295, 285));

    int at = 0;
    auto show = [&](const Texts& t) {
        artist->setText(t.artist);
        title->setText(t.title);
    };
    auto key = [&](Qt::Key k, auto move) {
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(k));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window, move);
        window.addAction(action);
    };
    const int count = int(records.size());
    key(Qt::Key_F2, [&] { show(records[std::size_t(at = std::min(at + 1, count - 1))]); });
    key(Qt::Key_F3, [&] { show(records[std::size_t(at = std::max(at - 1, 0))]); });
    key(Qt::Key_F5, [&] { show(records[std::size_t(at = 0)]); });
    key(Qt::Key_F6, [&] {
        show(lastRecord);
        at = count - 1;
    });
    show(records.front());
    window.move(cw::twipsPoint(1695, 1995));
    window.show();
    return QApplication::exec();
}
