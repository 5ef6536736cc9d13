#include "main_window/frm_data_ent.h"

#include "statistics/statistics_window.h"
#include "store/album_selection.h"

#include <QDate>
#include <QVariant>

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

// A bar or a row of the statistics opens the album list on the albums it counts.
void frmDataEnt::showChosenAlbums(const AlbumSelection& which, std::int64_t /*firstKey*/) {
    guarded([&] {
        switch (which.kind) {
        case AlbumSelection::Kind::Text:
            showAlbumsFiltered(which.field, which.text);
            break;
        case AlbumSelection::Kind::Missing:
            showAlbumsFiltered(which.field, QVariant());
            break;
        case AlbumSelection::Kind::Range:
            if (which.field == Field::DatePurchased) {
                // Days, as the dates are stored.
                showAlbumsFiltered(which.field,
                                   QDate::fromJulianDay(which.low).toString(Qt::ISODate),
                                   QDate::fromJulianDay(which.high).toString(Qt::ISODate));
            } else {
                showAlbumsFiltered(which.field, qlonglong(which.low), qlonglong(which.high));
            }
            break;
        }
    });
}

} // namespace cw
