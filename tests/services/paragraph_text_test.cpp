// The text helpers behind the boxes: mapping Notes between its stored text and Qt's document,
// and what a paste may bring in.
#include "services/character_limit.h"
#include "services/paragraph_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// U+2029, the paragraph separator, which stands between two paragraphs in the raw text of Qt's
// document.
const QChar kPara(0x2029);

TEST(ParagraphText, TheDocumentMakesEveryLineBreakOneParagraphBreak) {
    // CR LF counts as one break, so the two pairs after "a" give two separators and not four. Lone
    // CR, lone LF, U+2029 and U+FDD0 give one each, while the line separator U+2028, the no-break
    // space, the tab and the NUL stay as they are.
    const QString stored = QStringLiteral("a\r\n\r\nb\rc\nd") + kPara + QStringLiteral("e") +
                           QChar(0xFDD0) + QStringLiteral("f\u2028g\u00A0h\t") + QChar(0);
    const QString raw = QStringLiteral("a") + kPara + kPara + QStringLiteral("b") + kPara +
                        QStringLiteral("c") + kPara + QStringLiteral("d") + kPara +
                        QStringLiteral("e") + kPara + QStringLiteral("f\u2028g\u00A0h\t") +
                        QChar(0);
    EXPECT_EQ(documentRawText(stored), raw);
}

TEST(ParagraphText, AnEditKeepsTheStoredCharactersAroundIt) {
    // U+1F600 and U+1F601 share their first UTF-16 unit and differ in the second only. A
    // comparison unit by unit that kept the common start would cut the pair in half.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x81");
    struct Case {
        const char* name;
        QString stored;
        QString now; // the document's raw text after the edit, paragraph breaks as '|'
        QString want;
    };
    // A new break takes the form of the stored ones when they agree, CR LF or lone CR. In the
    // mixed text and in text without a break it becomes LF.
    const Case cases[] = {
        {"untouched", "one\r\ntwo\u00A0", "one|two\u00A0", "one\r\ntwo\u00A0"},
        {"a break added to CR LF text", "one\r\ntwo", "one|two|three", "one\r\ntwo\r\nthree"},
        {"a break added to lone-CR text", "one\rtwo", "one|two|", "one\rtwo\r"},
        {"a break added to mixed text", "a\r\nb\nc", "a|b|c|", "a\r\nb\nc\n"},
        {"a break added to text without one", "abc", "ab|c", "ab\nc"},
        {"a break deleted", "a\r\nb", "ab", "ab"},
        {"text between breaks", "a\r\nb\r\nc", "a|bX|c", "a\r\nbX\r\nc"},
        {"everything deleted", "a\r\nb", "", ""},
        {"no-break space and separators kept", "x\u2028y\u00A0\r\nz", "x\u2028y\u00A0|z!",
         "x\u2028y\u00A0\r\nz!"},
        {"a character outside the basic plane replaced", "x" + smile + "y", "x" + grin + "y",
         "x" + grin + "y"},
        {"typed into an empty box", "", "a\u00A0b|c", "a\u00A0b\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString now = c.now;
        // The bar stands for a paragraph break, so no case can use it as ordinary text.
        now.replace(QLatin1Char('|'), kPara);
        EXPECT_EQ(withEditApplied(c.stored, documentRawText(c.stored), now), c.want);
    }
}

TEST(PastedText, ControlCharactersStayOut) {
    // NUL, U+0001, U+001B, U+007F and U+0085 are to go. U+0085 is added on its own because a "c"
    // right after a hex escape would be read as another of its digits.
    const QString in = QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01\x1B\x7F") +
                       QChar(0x85) + QStringLiteral("c\td\r\ne\rf\ng\u200D\u00A0");
    EXPECT_EQ(withoutControls(in, BoxLines::Several),
              QStringLiteral("abc\td\r\ne\rf\ng\u200D\u00A0"));
    // In a one-line box the tab and each line break become a space, and CR LF becomes one space,
    // not two.
    EXPECT_EQ(withoutControls(in, BoxLines::One), QStringLiteral("abc d e f g\u200D\u00A0"));
}

} // namespace
} // namespace cw
