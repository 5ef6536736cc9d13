#pragma once

#include <QTextBrowser>

namespace cw {

// The help window's browser. It shows the help document and the files beside it in its
// folder, and nothing else: a link or a picture that leads anywhere else (another folder, a
// device, the web) is refused and said, and each file it reads is read within the help's
// bounds (help_document.h), so no file can block it or fill the memory.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The document to show: it and the files in its folder may be read from now on.
    void setHelpDocument(const QString& path);

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // Something the document asked for was not shown; the message says what and why.
    void refused(const QString& message);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    // The file a URL names when the browser may read it; empty when it may not.
    QString permittedFile(const QUrl& url) const;
    QUrl resolved(const QUrl& url) const;

    QString document_; // as named, absolute
    QString folder_;   // the document's folder, canonical
};

} // namespace cw
