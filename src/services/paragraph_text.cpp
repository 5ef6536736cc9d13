/*
 * Carries an edit made in Qt's document back onto the text it was made from. withEditApplied finds
 * the common start and end of the two raw texts, takes those stretches from the stored text and
 * only the middle from the document. storedLength translates raw positions into stored ones,
 * because a CR LF is two characters in one and one in the other.
 */
#include "services/paragraph_text.h"

#include <algorithm>

namespace cw {
namespace {

constexpr char16_t kParagraph = 0x2029;

bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(kParagraph) || c == QChar(0xFDD0) ||
           c == QChar(0xFDD1);
}

// The stored characters behind the first `rawLength` characters of the raw text.
qsizetype storedLength(const QString& stored, qsizetype rawLength) {
    // With "a", CR LF, "b" stored, a raw length of 2 gives 3: the pair is stepped over as one.
    qsizetype i = 0;
    for (qsizetype seen = 0; seen < rawLength && i < stored.size(); ++seen) {
        if (stored.at(i) == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
            ++i;
        }
        ++i;
    }
    return i;
}

// U+2029 is not counted, so a text mixing it with CR LF still yields CR LF.
QString lineBreakOf(const QString& stored) {
    qsizetype crlf = 0, cr = 0, lf = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) == u'\r') {
            if (i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (stored.at(i) == u'\n') {
            ++lf;
        }
    }
    if (crlf > 0 && cr == 0 && lf == 0) {
        return QStringLiteral("\r\n");
    }
    if (cr > 0 && crlf == 0 && lf == 0) {
        return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

} // namespace

QString documentRawText(const QString& stored) {
    QString raw;
    raw.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (isBreak(c)) {
            if (c == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
                ++i;
            }
            raw.append(QChar(kParagraph));
        } else {
            raw.append(c);
        }
    }
    return raw;
}

QString withEditApplied(const QString& stored, const QString& rawBefore, const QString& rawNow) {
    if (rawNow == rawBefore) {
        return stored;
    }
    const QString lineBreak = lineBreakOf(stored);
    QString edited;
    const qsizetype shorter = std::min(rawBefore.size(), rawNow.size());
    qsizetype head = 0;
    while (head < shorter && rawBefore.at(head) == rawNow.at(head)) {
        ++head;
    }
    // Never split a surrogate pair between the kept part and the edited one.
    if (head > 0 && rawBefore.at(head - 1).isHighSurrogate()) {
        --head;
    }
    qsizetype tail = 0;
    // Stopping at shorter - head keeps the two ends from overlapping: from "aa" to "aaa" the head
    // is 2, the tail 0, and the last "a" is the edit.
    while (tail < shorter - head &&
           rawBefore.at(rawBefore.size() - 1 - tail) == rawNow.at(rawNow.size() - 1 - tail)) {
        ++tail;
    }
    if (tail > 0 && rawBefore.at(rawBefore.size() - tail).isLowSurrogate()) {
        --tail;
    }
    // Where the document was not made from stored (the box was filled some other way), the
    // whole text counts as edited.
    const bool mapped = documentRawText(stored) == rawBefore;
    // With both ends at 0 the loop below copies the whole of rawNow.
    if (!mapped) {
        head = 0;
        tail = 0;
    }
    const qsizetype keepHead = mapped ? storedLength(stored, head) : 0;
    // Say "a", CR LF, "b" is stored and an "x" is typed before the "b". Head is 2 and tail 1, so 3
    // stored characters are kept in front and 4 - 3 = 1 behind, and the CR LF survives around the
    // new "x".
    const qsizetype keepTail =
        mapped ? stored.size() - storedLength(stored, rawBefore.size() - tail) : 0;
    edited.reserve(rawNow.size() + 16);
    edited.append(QStringView(stored).left(keepHead));
    for (qsizetype i = head; i < rawNow.size() - tail; ++i) {
        const QChar c = rawNow.at(i);
        if (c == QChar(kParagraph)) {
            edited.append(lineBreak);
        } else {
            edited.append(c);
        }
    }
    edited.append(QStringView(stored).right(keepTail));
    return edited;
}

} // namespace cw
