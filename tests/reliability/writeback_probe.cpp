// writeback_probe PATH N: the real main window, offscreen, on the catalogue at PATH (two
// records or more): N edits of the Artist field, each written back by a move to the next or
// previous record, then File > Exit. Prints "stored N". Run under strace to count the syncs.
#include "main_window/frm_data_ent.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int edits = QString::fromLocal8Bit(argv[2]).toInt();
    cw::RecordingWindowServices services;
    cw::frmDataEnt window(services, path);
    if (!window.Form_Load()) {
        return 1;
    }
    QCoreApplication::processEvents(); // the binding opens once the load handler returned
    for (int i = 0; i < edits; ++i) {
        window.lineField(1)->setText(QStringLiteral("Edit %1").arg(i));
        if (i % 2 == 0) {
            window.mnuNextRecord_Click();
        } else {
            window.mnuPrevRecord_Click();
        }
    }
    window.mnuExit_Click();
    for (const auto& box : services.boxes()) {
        std::fprintf(stderr, "%s\n", box.prompt.toUtf8().constData());
    }
    std::printf("stored %d\n", services.boxes().isEmpty() ? edits : -1);
    return services.boxes().isEmpty() ? 0 : 1;
}
