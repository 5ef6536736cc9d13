#include "main_window/help_browser.h"

#include "main_window/help_document.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace cw {
namespace {

// Pictures larger than this are not decoded: a small file can claim a huge image.
constexpr qint64 kMaxPicturePixels = 4096LL * 4096LL;

// What stands for a refused resource. Never a null value: given one, the text document
// would go and read the file itself.
QVariant refusedResource(int type, const QString& message) {
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource) {
        return QStringLiteral("/* refused */");
    }
    // Escaped because the message can contain a name taken from the page, which would otherwise be
    // read as markup.
    return QStringLiteral("<p>%1</p>").arg(message.toHtmlEscaped());
}

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenExternalLinks(false);
}

void HelpBrowser::setHelpDocument(const QString& path) {
    const QFileInfo info(path);
    document_ = info.absoluteFilePath();
    // Canonical, so that it compares equal to the canonical paths in permittedFile; a folder that
    // does not exist gives an empty string.
    folder_ = QFileInfo(info.absolutePath()).canonicalFilePath();
}

QUrl HelpBrowser::resolved(const QUrl& url) const {
    if (!url.isRelative()) {
        return url;
    }
    // A bare anchor is in the page shown; any other relative name is beside the document.
    if (url.path().isEmpty() && !source().isEmpty()) {
        return source().resolved(url);
    }
    return QUrl::fromLocalFile(document_).resolved(url);
}

QString HelpBrowser::permittedFile(const QUrl& url) const {
    if (folder_.isEmpty() || !url.isLocalFile()) {
        return QString();
    }
    const QFileInfo info(url.toLocalFile());
    if (info.absoluteFilePath() == document_) {
        return document_; // followed even where it is a link to a file elsewhere
    }
    const QString canonical = info.canonicalFilePath();
    // Links and ".." are already resolved here, and a missing file gives an empty path. The parent
    // must equal the folder exactly: with /help as the folder, /help/a.png passes but
    // /help/img/a.png does not.
    if (canonical.isEmpty() || QFileInfo(canonical).absolutePath() != folder_) {
        return QString();
    }
    return canonical;
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    const QUrl target = resolved(name);
    if (permittedFile(target).isEmpty()) {
        emit refused(QStringLiteral("The link to %1 is not opened: it leads outside the help.")
                         .arg(target.toDisplayString(QUrl::PreferLocalFile)));
        return;
    }
    QTextBrowser::doSetSource(name, type);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl target = resolved(name);
    const QString file = permittedFile(target);
    const QString shown = target.toDisplayString(QUrl::PreferLocalFile | QUrl::RemoveFragment);
    if (file.isEmpty()) {
        const QString message =
            QStringLiteral("%1 is not shown: it is outside the help.").arg(shown);
        emit refused(message);
        return refusedResource(type, message);
    }
    if (type == QTextDocument::ImageResource) {
        const FileRead read = readHelpFile(file);
        QBuffer buffer;
        buffer.setData(read.bytes);
        QImageReader reader(&buffer);
        // The size is asked for before the picture is decoded, and multiplied as qint64 because an
        // int product could overflow. The limit is on the area, 16,777,216 pixels: 5000 by 3000
        // passes, 5000 by 4000 is refused.
        const QSize size = reader.size();
        if (!read.ok() || !size.isValid() ||
            qint64(size.width()) * qint64(size.height()) > kMaxPicturePixels) {
            const QString message =
                QStringLiteral("The picture %1 is not shown: %2.")
                    .arg(shown, read.ok() ? QStringLiteral("it is too large or not a picture")
                                          : read.refusal);
            emit refused(message);
            return refusedResource(type, message);
        }
        return reader.read();
    }
    // Whatever is not a picture, style sheets included, is read as help text.
    const HelpText text = readHelpDocument(file);
    if (!text.refusal.isEmpty()) {
        const QString message = QStringLiteral("%1 is not shown: %2.").arg(shown, text.refusal);
        emit refused(message);
        return refusedResource(type, message);
    }
    return text.html;
}

} // namespace cw
