#pragma once

#include "store/sqlite_database.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdint>
#include <gtest/gtest.h>

namespace cw::test {

// A new, empty catalogue in a temporary folder, and ways to fill and read it from outside the
// record set.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Stores an album through a connection of its own; returns its key.
    std::int64_t addAlbum(const QString& artist, const QString& title = {},
                          const QString& label = {});
    // A field of the stored record with this key, as text or integer (null when it has none).
    QVariant storedValue(std::int64_t key, const char* field) const;
    std::int64_t storedCount() const;

    QTemporaryDir dir_;
    QString path_;
};

} // namespace cw::test
