/*
 * Joins finished PDFs by copying their objects under new numbers instead of drawing the pages
 * again. For each input, the cross-reference table at its end tells where the objects lie and
 * which are the catalogue, the information and the page tree; the others are copied one at a time
 * with their references shifted. Output objects 1 to 3 are kept for the shared information,
 * catalogue and page tree, which come last because the page list is complete only after the last
 * part. The writer notes where an object begins, and the closing table is made from those notes.
 */
#include "reports/report_pdf_merge.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace cw {
namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

struct Object {
    qint64 offset = 0;
    // One past the object's last byte. The table gives only starts, so this is filled in later
    // from whatever follows the object in the file.
    qint64 end = 0;
    int number = 0;
};

// One part: its objects in file order, its page tree's kids and the numbers to leave out.
struct Part {
    std::vector<Object> objects;
    std::vector<int> kids;
    int root = 0;
    int info = 0;
    int pages = 0;
    // The entry count of the cross-reference table with entry 0 included, so object numbers run up
    // to size - 1.
    int size = 0;
};

// A short read fails as well, so the caller gets exactly length bytes.
QByteArray readAt(QFile& file, qint64 offset, qint64 length) {
    if (!file.seek(offset)) {
        fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    }
    QByteArray bytes = file.read(length);
    if (bytes.size() != length) {
        fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    }
    return bytes;
}

// The object number of the reference right after key: "/Root 5 0 R" gives 5. Only generation 0
// matches, and 0 means that none was found, which cannot clash with a real object because number 0
// is reserved in a PDF.
int referenceAfter(const QByteArray& text, const char* key) {
    static const QRegularExpression ref(QStringLiteral("^\\s*(\\d+)\\s+0\\s+R"));
    const qsizetype at = text.indexOf(key);
    if (at < 0) {
        return 0;
    }
    const QRegularExpressionMatch m =
        ref.match(QString::fromLatin1(text.mid(at + qsizetype(qstrlen(key)), 40)));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QByteArray objectBody(QFile& file, const Object& o) {
    return readAt(file, o.offset, o.end - o.offset);
}

Part readPart(QFile& file) {
    Part part;
    const qint64 size = file.size();
    // The startxref line stands at the very end, so 64 bytes are enough; the two bounds let a
    // shorter file be read whole.
    const QByteArray tail =
        readAt(file, std::max<qint64>(0, size - 64), std::min<qint64>(64, size));
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0) {
        fail(QStringLiteral("%1 has no cross-reference table").arg(file.fileName()));
    }
    // Skips the 9 letters of "startxref" and takes the next line: "startxref\n1234\n%%EOF" gives
    // 1234.
    const qint64 xref = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    const QByteArray table = readAt(file, xref, size - xref);
    // "xref\n0 N\n" then N entries of 20 bytes, then the trailer.
    const QList<QByteArray> head = table.left(64).split('\n');
    if (head.size() < 3 || head.at(0).trimmed() != "xref") {
        fail(QStringLiteral("%1 has a cross-reference table of another form").arg(file.fileName()));
    }
    const QList<QByteArray> range = head.at(1).trimmed().split(' ');
    if (range.size() != 2 || range.at(0) != "0") {
        fail(QStringLiteral("%1 has a cross-reference table of another form").arg(file.fileName()));
    }
    part.size = range.at(1).toInt();
    // The byte after the second line break, where entry 0 starts: with "xref\n0 5\n" that is 9.
    const qsizetype entries = table.indexOf('\n', table.indexOf('\n') + 1) + 1;
    for (int n = 1; n < part.size; ++n) {
        const QByteArray entry = table.mid(entries + qsizetype(n) * 20, 20);
        // An entry is a ten-digit offset, a space, a five-digit generation and a space, so its
        // kind is at index 17. Free entries have no object to copy and are passed over.
        if (entry.size() == 20 && entry.at(17) == 'n') {
            part.objects.push_back(Object{entry.left(10).toLongLong(), 0, n});
        }
    }
    const QByteArray trailer = table.mid(entries + qsizetype(part.size) * 20);
    part.root = referenceAfter(trailer, "/Root");
    part.info = referenceAfter(trailer, "/Info");
    // The table is in number order, but the ends need file order: offsets 15, 300 and 900 with the
    // table at 1200 give ends 300, 900 and 1200.
    std::sort(part.objects.begin(), part.objects.end(),
              [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (size_t i = 0; i < part.objects.size(); ++i) {
        part.objects[i].end = i + 1 < part.objects.size() ? part.objects[i + 1].offset : xref;
    }
    // A trailer without /Root arrives here as 0, which matches no object since the loop above
    // began at 1, so it ends in the exception.
    auto find = [&](int number) -> const Object& {
        for (const Object& o : part.objects) {
            if (o.number == number) {
                return o;
            }
        }
        fail(QStringLiteral("%1 lacks object %2").arg(file.fileName()).arg(number));
    };
    part.pages = referenceAfter(objectBody(file, find(part.root)), "/Pages");
    const QByteArray pages = objectBody(file, find(part.pages));
    const qsizetype open = pages.indexOf('[', pages.indexOf("/Kids"));
    const qsizetype close = pages.indexOf(']', open);
    if (part.pages == 0 || open < 0 || close < 0) {
        fail(QStringLiteral("%1 has a page tree of another form").arg(file.fileName()));
    }
    // Not tied to the start as in referenceAfter, so it finds the references one after another: "5
    // 0 R 9 0 R" gives 5 and 9, in page order.
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    const QString kids = QString::fromLatin1(pages.mid(open + 1, close - open - 1));
    for (auto it = ref.globalMatch(kids); it.hasNext();) {
        part.kids.push_back(it.next().captured(1).toInt());
    }
    return part;
}

// A PDF text string: UTF-16 with its byte-order mark, in hex.
QByteArray pdfText(const QString& text) {
    QByteArray out = "<FEFF";
    for (const QChar c : text) {
        // Adding 0x10000 makes five hex digits and dropping the first leaves four with their
        // leading zeros: "A" is 41, then 10041, then 0041. A character outside the 16-bit range is
        // already two units in a QString and comes out as its surrogate pair.
        out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    }
    return out + '>';
}

class Writer {
public:
    explicit Writer(QIODevice& out) : out_(out) {}
    void write(const QByteArray& bytes) {
        if (out_.write(bytes) != bytes.size()) {
            fail(QStringLiteral("the PDF could not be written: %1").arg(out_.errorString()));
        }
        at_ += bytes.size();
    }
    // Call this right before the object's content. The offset is noted before the header is
    // written, because the table must point at the number in "5 0 obj".
    void beginObject(int number) {
        if (number >= int(offsets_.size())) {
            offsets_.resize(size_t(number) + 1, -1);
        }
        offsets_[size_t(number)] = at_;
        write(QByteArray::number(number) + " 0 obj\n");
    }
    qint64 at() const { return at_; }
    const std::vector<qint64>& offsets() const { return offsets_; }

private:
    QIODevice& out_;
    qint64 at_ = 0;
    // Indexed by object number; -1 marks a number that no object has taken.
    std::vector<qint64> offsets_;
};

} // namespace

// Objects go to out as they are read, so out may already hold the beginning of a PDF when this
// throws.
void mergeQtPdfs(const std::vector<QString>& parts, QIODevice& out, const QString& title,
                 const QString& creator) {
    // These numbers are also written out in the catalogue and trailer texts below ("/Pages 3 0 R",
    // "/Info 1 0 R", "/Root 2 0 R"), so change them together.
    constexpr int kInfo = 1;
    constexpr int kCatalog = 2;
    constexpr int kPages = 3;
    Writer w(out);
    // The second line is a comment of bytes above 127, which tells other programs that the file is
    // binary.
    w.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    static const QRegularExpression reference(QStringLiteral("(\\d+)( 0 R)"));
    std::vector<int> kids;
    int next = kPages + 1;
    for (const QString& path : parts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        }
        const Part part = readPart(file);
        const int base = next;
        // Shifts a part's numbers past those already used. With base 4 and size 50, objects 1 to
        // 49 become 5 to 53 and the next base is 54. The part's page tree maps to the shared one,
        // so each page's /Parent points there.
        auto renumber = [&](int n) {
            return n == part.pages ? kPages : base + n;
        };
        for (const Object& o : part.objects) {
            if (o.number == part.root || o.number == part.info || o.number == part.pages) {
                continue;
            }
            const QByteArray body = objectBody(file, o);
            // The object's own header, then its dictionary with the references renumbered;
            // a stream after it is copied as it is.
            const qsizetype start = body.indexOf(" obj") + 4;
            qsizetype streamAt = body.indexOf("stream", start);
            if (streamAt >= 3 && body.mid(streamAt - 3, 3) == "end") {
                streamAt = -1;
            }
            const qsizetype split = streamAt < 0 ? body.size() : streamAt;
            // Latin-1 maps each byte to one character and back, so bytes that are not ASCII
            // survive the trip through QString.
            QString dictionary = QString::fromLatin1(body.mid(start, split - start));
            QString renumbered;
            qsizetype last = 0;
            for (auto it = reference.globalMatch(dictionary); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                renumbered += QStringView(dictionary).mid(last, m.capturedStart() - last);
                renumbered += QString::number(renumber(m.captured(1).toInt())) + m.captured(2);
                last = m.capturedEnd();
            }
            renumbered += QStringView(dictionary).mid(last);
            w.beginObject(renumber(o.number));
            w.write(renumbered.toLatin1());
            if (streamAt >= 0) {
                // The stream keeps its length, so the /Length in the dictionary still holds; these
                // bytes also carry the closing endobj.
                w.write(body.mid(streamAt));
            }
        }
        for (int kid : part.kids) {
            kids.push_back(renumber(kid));
        }
        next = base + part.size;
    }

    w.beginObject(kPages);
    QByteArray pages = "<<\n/Type /Pages\n/Kids\n[\n";
    for (int kid : kids) {
        pages += QByteArray::number(kid) + " 0 R\n";
    }
    // /Count is the number of kids, so each kid has to be a page itself, not a branch of a nested
    // tree.
    pages += "]\n/Count " + QByteArray::number(qsizetype(kids.size())) +
             "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n";
    w.write(pages);
    w.beginObject(kCatalog);
    w.write("<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
    w.beginObject(kInfo);
    w.write("<<\n/Title " + pdfText(title) + "\n/Creator " + pdfText(creator) +
            "\n/CreationDate (D:" +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() +
            "Z)\n>>\nendobj\n");

    // Taken before the table is written, as startxref must give the table's first byte.
    const qint64 xref = w.at();
    const std::vector<qint64>& offsets = w.offsets();
    QByteArray table = "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n";
    table += "0000000000 65535 f \n";
    for (size_t n = 1; n < offsets.size(); ++n) {
        // The numbers skipped in renumbering become free entries. Each entry must be exactly 20
        // bytes, hence the padding and the space before the line break: offset 1234 gives
        // "0000001234 00000 n \n".
        table += offsets[n] < 0
                     ? QByteArray("0000000000 65535 f \n")
                     : QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(offsets.size())) +
             "\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    w.write(table);
}

} // namespace cw
