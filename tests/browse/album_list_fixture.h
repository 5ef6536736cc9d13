#pragma once

#include "browse/album_list_model.h"
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace cw::test {

// Settings go to a folder of the test's own, never the user's.
inline void settingsInTempFolder(const QTemporaryDir& dir) {
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// Waits, serving events, until the model's read has ended.
inline bool settle(const AlbumListModel& model) {
    return QTest::qWaitFor([&] { return !model.isReading(); }, 20000);
}

// The keys the model shows, top to bottom.
inline std::vector<std::int64_t> shownKeys(const AlbumListModel& model) {
    std::vector<std::int64_t> keys;
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto k = model.keyAt(r);
        keys.push_back(k ? *k : -1);
    }
    return keys;
}

// Side readers for a handful of rows, so the tests read key ranges side by side as a large
// catalogue does.
inline SideReading sideBySide() {
    SideReading r;
    r.minRecords = 0;
    r.readers = 3;
    return r;
}

} // namespace cw::test
