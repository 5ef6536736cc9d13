#include "main_window/frm_data_ent.h"

#include "statistics/statistics_window.h"
#include "store/album_selection.h"

namespace cw {

// Report > Statistics: one window, a normal one of its own (no parent, so it has its own
// taskbar entry and Alt+Tab place); it goes with the main window.
void frmDataEnt::mnuStatistics_Click() {
    guarded([this] {
        if (!statistics_) {
            statistics_ = new StatisticsWindow(services_, cataloguePath_);
            connect(statistics_, &StatisticsWindow::albumsChosen, this,
                    &frmDataEnt::showChosenAlbums);
            StatisticsWindow* window = statistics_;
            connect(this, &QObject::destroyed, window, [window] { delete window; });
        }
        statistics_->show();
        statistics_->raise();
        statistics_->activateWindow();
    });
}

void frmDataEnt::showChosenAlbums(const AlbumSelection& /*which*/, std::int64_t firstKey) {
    guarded([&] {
        // Until the album list can show the whole selection, its first album is shown here.
        if (Data1_->moveToKey(firstKey)) {
            raise();
            activateWindow();
        }
    });
}

} // namespace cw
