/*
 * Reads help files under a size cap and measures a document's HTML before handing it on. In
 * readHelpDocument the bytes are read, decoded and then measured; the first step that fails puts
 * its words in refusal and leaves the text empty. htmlLayoutRefusal makes one pass over the tags
 * with running counts, builds no tree, and stops at the first bound passed.
 */
#include "main_window/help_document.h"

#include "store/bounded_file_read.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>

namespace cw {
namespace {

// Elements that never hold others, and those whose end tag may be left out: neither kind
// nests when written the usual way, so neither counts towards the depth.
bool nests(QStringView name) {
    // The match is exact, so the caller passes the name in lower case. "table" is not listed: it
    // counts towards the general depth as well as the table depth.
    static const char* const kFlat[] = {
        "area",  "base",   "br",    "col",   "embed",  "hr",       "img",  "input", "link", "meta",
        "param", "source", "track", "wbr",   "p",      "li",       "dt",   "dd",    "tr",   "td",
        "th",    "thead",  "tbody", "tfoot", "option", "colgroup", "html", "head",  "body",
    };
    return std::none_of(std::begin(kFlat), std::end(kFlat),
                        [&](const char* flat) { return name == QLatin1String(flat); });
}

// Finds the '>' that closes a tag, passing over one inside a quoted attribute: in title="x>y" the
// '>' after x does not end the tag. Returns html.size() when the tag is never closed.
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

} // namespace

FileRead readHelpFile(const QString& path, qint64 maxBytes) {
    const BoundedRead read = readRegularFile(path, qsizetype(maxBytes));
    if (!read.bytes) {
        return {{}, read.missing ? QStringLiteral("the file does not exist") : read.reason};
    }
    if (read.bytes->size() > maxBytes) {
        return {{}, sizeRefusal(std::max(read.fileSize, qint64(read.bytes->size())), maxBytes)};
    }
    return {*read.bytes, QString()};
}

QString htmlLayoutRefusal(QStringView html) {
    int depth = 0, tables = 0, cells = 0;
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            // A comment left open hides the rest of the text, so the scan ends there.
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
        // For a tag left open this is one past the end, where indexOf finds nothing and the loop
        // stops.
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
                // Surplus end tags stop at zero; a negative count would let that many more
                // elements nest later.
                depth = std::max(0, depth - 1);
            }
            if (name == QLatin1String("table")) {
                tables = std::max(0, tables - 1);
            }
            continue;
        }
        // Cells are counted before the test below, which drops td and th as flat. The count never
        // goes down: the 4000th cell passes and the 4001st is refused.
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
    // The decoder is not valid when the HTML names a charset Qt cannot decode; the text is then
    // read as UTF-8 rather than refused.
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
