#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace cw {

// What the help window will lay out. Qt's text layout takes about twice as long with each
// level of tables nested in tables, and long with many table cells, so a document beyond
// these bounds is refused with a message rather than left to freeze the window. The
// program's own document stays far inside them.
inline constexpr qint64 kHelpFileMaxBytes = 2 * 1024 * 1024; // the document and each file beside it
inline constexpr int kHelpMaxNesting = 64;                   // elements inside elements
inline constexpr int kHelpMaxTableNesting = 8;               // tables inside tables
inline constexpr int kHelpMaxTableCells = 4000;              // in the whole document

// Why the HTML is beyond the bounds above, in words; empty when it is within them.
QString htmlLayoutRefusal(QStringView html);

// A file the help reads (the document, or a picture beside it): only a regular file, or a
// link to one, is opened, never a FIFO, device, folder or socket, so nothing blocks for ever
// or pours out without end; and no more than maxBytes is read.
struct FileRead {
    QByteArray bytes;
    QString refusal; // why it was not read, in words ("it is a named pipe (FIFO), not a file")
    bool ok() const { return refusal.isEmpty(); }
};
FileRead readHelpFile(const QString& path, qint64 maxBytes = kHelpFileMaxBytes);

// A help document read from a file: the file must be a regular file within
// kHelpFileMaxBytes, decoded as its HTML says (UTF-8 when it says nothing), within the
// bounds above.
struct HelpText {
    QString html;
    QString refusal; // why it cannot be shown, in words; empty when it can
};
HelpText readHelpDocument(const QString& path);

} // namespace cw
