#include "main_window/help_document.h"

#include "store/db_error.h"
#include "store/file_handle.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// Elements that never hold others, and those whose end tag may be left out: neither kind
// nests when written the usual way, so neither counts towards the depth.
bool nests(QStringView name) {
    static const char* const kFlat[] = {
        "area",  "base",   "br",    "col",   "embed",  "hr",       "img",  "input", "link", "meta",
        "param", "source", "track", "wbr",   "p",      "li",       "dt",   "dd",    "tr",   "td",
        "th",    "thead",  "tbody", "tfoot", "option", "colgroup", "html", "head",  "body",
    };
    return std::none_of(std::begin(kFlat), std::end(kFlat),
                        [&](const char* flat) { return name == QLatin1String(flat); });
}

qsizetype endOfTag(QStringView html, qsizetype from) {
    QChar quote;
    for (qsizetype i = from; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return html.size();
}

QString sizeRefusal(qint64 size, qint64 maxBytes) {
    const QLocale locale;
    return QStringLiteral("it is larger than %1 (%2)")
        .arg(locale.formattedDataSize(maxBytes, 0), locale.formattedDataSize(size, 1));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileRead readHelpFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    const PathKind kind = examinePath(name); // a link to a regular file is followed
    if (kind.kind == PathKind::Missing) {
        return {{}, QStringLiteral("the file does not exist")};
    }
    if (kind.kind != PathKind::Regular) {
        return {{}, QStringLiteral("it is ") + describePathKind(kind)};
    }
    // O_NONBLOCK: should the name have become a FIFO since, the open does not wait for a
    // writer; the check on the open file below then refuses it.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {{}, systemErrorText(errno)};
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        return {{}, systemErrorText(errno)};
    }
    if (!S_ISREG(opened.st_mode)) {
        return {{}, QStringLiteral("it is no longer a regular file")};
    }
    if (opened.st_size > maxBytes) {
        return {{}, sizeRefusal(opened.st_size, maxBytes)};
    }
    QByteArray bytes(qsizetype(opened.st_size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == qint64(bytes.size())) {
            // The file grew since fstat: read on, up to the bound.
            if (got > maxBytes) {
                return {{}, sizeRefusal(got, maxBytes)};
            }
            bytes.resize(qsizetype(std::min<qint64>(got * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {{}, systemErrorText(errno)};
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    if (got > maxBytes) {
        return {{}, sizeRefusal(got, maxBytes)};
    }
    bytes.resize(qsizetype(got));
    return {bytes, QString()};
}

QString htmlLayoutRefusal(QStringView html) {
    int depth = 0, tables = 0, cells = 0;
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const bool closing = i + 1 < html.size() && html.at(i + 1) == u'/';
        qsizetype nameEnd = i + (closing ? 2 : 1);
        const qsizetype nameStart = nameEnd;
        while (nameEnd < html.size() && html.at(nameEnd).isLetterOrNumber()) {
            ++nameEnd;
        }
        const qsizetype end = endOfTag(html, nameEnd);
        const QString name = html.mid(nameStart, nameEnd - nameStart).toString().toLower();
        const bool selfClosing = end > 0 && end < html.size() && html.at(end - 1) == u'/';
        i = end + 1;
        if (name.isEmpty()) {
            continue; // <!DOCTYPE>, <?xml?>, a stray '<'
        }
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            const qsizetype close =
                html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            i = close < 0 ? html.size() : close;
            continue;
        }
        if (closing) {
            if (nests(name)) {
                depth = std::max(0, depth - 1);
            }
            if (name == QLatin1String("table")) {
                tables = std::max(0, tables - 1);
            }
            continue;
        }
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (++cells > kHelpMaxTableCells) {
                return QStringLiteral("it holds more than %1 table cells")
                    .arg(QLocale().toString(kHelpMaxTableCells));
            }
        }
        if (selfClosing || !nests(name)) {
            continue;
        }
        if (++depth > kHelpMaxNesting) {
            return QStringLiteral("its elements are nested more than %1 deep").arg(kHelpMaxNesting);
        }
        if (name == QLatin1String("table") && ++tables > kHelpMaxTableNesting) {
            return QStringLiteral("its tables are nested more than %1 deep")
                .arg(kHelpMaxTableNesting);
        }
    }
    return QString();
}

HelpText readHelpDocument(const QString& path) {
    const FileRead read = readHelpFile(path);
    if (!read.ok()) {
        return {QString(), read.refusal};
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(read.bytes);
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    QString html = decoder.decode(read.bytes);
    QString refusal = htmlLayoutRefusal(html);
    if (!refusal.isEmpty()) {
        return {QString(), refusal};
    }
    return {html, QString()};
}

} // namespace cw
