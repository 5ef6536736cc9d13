#pragma once

#include <QString>

namespace cw {

// Between a text as stored and the raw text of Qt's text document showing it. The document
// turns every line break (CR LF, a lone CR, LF, U+2029, and the frame marks U+FDD0 and
// U+FDD1) into one paragraph break, U+2029, and keeps every other character.

// What the document's raw text is for a stored text.
QString documentRawText(const QString& stored);

// The stored text with the edit that turned rawBefore (the document's raw text for stored)
// into rawNow: the parts before and after the edit keep their stored characters, and in the
// edited part a paragraph break becomes the line break the stored text uses (CR LF or a lone
// CR when it uses only that one, else LF). Returns stored itself when nothing changed.
QString withEditApplied(const QString& stored, const QString& rawBefore, const QString& rawNow);

} // namespace cw
