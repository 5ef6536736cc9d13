#include "main_window/reports/report_collation.h"

#include "store/db_error.h"
#include "store/utf8_fold.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <sqlite3.h>

namespace cw {
namespace {

char32_t asciiFold(char32_t c) {
    return kAsciiFold[c];
}

// The folded letter without its accents: the first character of the canonical decomposition,
// taken down to the end ("ǖ" to "ü" to "u").
char32_t baseLetterOf(char32_t cp) {
    char32_t c = foldCodePoint(cp);
    for (int depth = 0;
         depth < 4 && c < kMalformedBase && QChar::decompositionTag(c) == QChar::Canonical;
         ++depth) {
        const QString d = QChar::decomposition(c);
        if (d.isEmpty()) {
            break;
        }
        c = foldCodePoint(d.at(0).isHighSurrogate() && d.size() > 1
                              ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                              : char32_t(d.at(0).unicode()));
    }
    return c;
}

// The Latin letters with accents are common in artists' names, so their base letters are
// looked up, not decomposed each time.
constexpr char32_t kTableEnd = 0x250;
char32_t baseLetter(char32_t cp) {
    if (cp < 0x80) {
        return asciiFold(cp);
    }
    if (cp < kTableEnd) {
        static const std::array<char32_t, kTableEnd> table = [] {
            std::array<char32_t, kTableEnd> t{};
            for (char32_t c = 0; c < kTableEnd; ++c) {
                t.at(c) = baseLetterOf(c);
            }
            return t;
        }();
        return table.at(cp);
    }
    return baseLetterOf(cp);
}

template <bool Letters> int compareLevel(QByteArrayView a, QByteArrayView b) {
    auto pa = reinterpret_cast<const unsigned char*>(a.data());
    auto pb = reinterpret_cast<const unsigned char*>(b.data());
    const auto ea = pa + a.size();
    const auto eb = pb + b.size();
    while (pa < ea && pb < eb) {
        char32_t ca;
        char32_t cb;
        if (*pa < 0x80 && *pb < 0x80) {
            ca = asciiFold(*pa++);
            cb = asciiFold(*pb++);
        } else if (Letters) {
            ca = baseLetter(decodeUtf8(pa, ea));
            cb = baseLetter(decodeUtf8(pb, eb));
        } else {
            ca = foldCodePoint(decodeUtf8(pa, ea));
            cb = foldCodePoint(decodeUtf8(pb, eb));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (pa < ea) {
        return 1;
    }
    return pb < eb ? -1 : 0;
}

int collate(void*, int na, const void* a, int nb, const void* b) {
    return compareReportText(QByteArrayView(static_cast<const char*>(a), na),
                             QByteArrayView(static_cast<const char*>(b), nb));
}

} // namespace

int compareReportText(QByteArrayView a, QByteArrayView b) {
    // Sorting compares many texts that begin alike ("Black Horses 223", "Black Horses 28"):
    // identical bytes are identical at both levels, so they are stepped over at once, back to
    // the start of the character they end in.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && a[same] == b[same]) {
        ++same;
    }
    if (same == a.size() && same == b.size()) {
        return 0;
    }
    const QByteArrayView longer = a.size() > b.size() ? a : b;
    while (same > 0 && (static_cast<unsigned char>(longer[same]) & 0xC0) == 0x80) {
        --same;
    }
    a = a.sliced(same);
    b = b.sliced(same);
    const int letters = compareLevel<true>(a, b);
    return letters != 0 ? letters : compareLevel<false>(a, b);
}

void registerReportCollation(sqlite3* db) {
    const int rc =
        sqlite3_create_collation_v2(db, kReportCollation, SQLITE_UTF8, nullptr, collate, nullptr);
    if (rc != SQLITE_OK) {
        throw DbError(rc, QStringLiteral("Cannot prepare the report order: %1.")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace cw
