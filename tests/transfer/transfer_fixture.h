#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cw::test {

// A temporary folder with an empty catalogue, and ways to fill and read it as other tools do.
class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override;

    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes bytes to a file of the folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    // Runs SQL on a file with the sqlite3 command-line program, as a user would.
    void sqliteCli(const QString& path, const QByteArray& sql) const;
    // Every album of a catalogue in stored order, each field as SQLite quotes it (type and
    // value exact), without the key.
    static QStringList albums(const QString& path);

    QTemporaryDir dir_;
    QString catalogue_;
};

} // namespace cw::test
