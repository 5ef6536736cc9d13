#pragma once

// What the X11 probes (programs the X11 tests start on a private server) share: running an X
// tool, waiting for the window manager, and a catalogue of one album in a folder of their own.
#include "store/catalogue_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace cw::test {

// A tool's standard output; empty when it does not end within 5 s.
inline QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The manager has finished starting once it has set the work area: a window mapped before
// then may never be taken on.
inline bool waitForWindowManager() {
    return QTest::qWaitFor(
        [] {
            const QString root =
                runTool(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                         QStringLiteral("_NET_WORKAREA")});
            return root.contains(QStringLiteral("window id")) &&
                   root.contains(QStringLiteral("_NET_WORKAREA(CARDINAL) ="));
        },
        10000);
}

// Makes dir the current folder, with a catalogue holding one album; its path, or empty.
inline QString oneAlbumCatalogueIn(const QTemporaryDir& dir) {
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        return {};
    }
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    execSql(path, "INSERT INTO Alblums (Artist, Title) VALUES ('Nick Drake', 'Pink Moon')");
    return path;
}

} // namespace cw::test
