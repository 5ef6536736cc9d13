// Album keys hold two albums for the same exactly when Find's general order finds their
// fields equal.
#include "store/general_collation.h"
#include "transfer/album_key.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace cw {
namespace {

int compare(const QByteArray& a, const QByteArray& b) {
    return compareGeneralText(a.constData(), int(a.size()), b.constData(), int(b.size()));
}

// Each text is paired with each other one, itself included, in the artist, title and label place
// in turn. The two remaining fields differ at most in ASCII case, so the outcome rests on the
// field being tried.
TEST(AlbumKeyTest, EqualExactlyWhenTheGeneralOrderSaysEqual) {
    const std::vector<QByteArray> texts = {
        "",          "abc",   "ABC",       "abd",       "Björk",     "BJÖRK",
        "Bjork",     "é",     "e\xcc\x81", "ß",         "ss",        "ẞ",
        "Σ",         "σ",     "ς",         "Лесоповал", "ЛЕСОПОВАЛ", "\xe2\x84\xaa",
        "k",         "K",     "坂本龍一",  "🎵 Song",    "🎵 SONG",    "\xff",
        "\xfe",      "a\xc3", "a\xc3\xa4", "abc ",      " abc",      "a\xc3\xa4",
        "A\xc3\x84", "@",     "`"};
    std::string scratch;
    for (const QByteArray& a : texts) {
        for (const QByteArray& b : texts) {
            const bool equal = compare(a, b) == 0;
            // Both keys are built with the same scratch string, so the first has to stay valid
            // after the second call.
            EXPECT_EQ(albumKey(a, "t", "l", scratch) == albumKey(b, "T", "L", scratch), equal)
                << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(albumKey("a", a, "l", scratch) == albumKey("A", b, "l", scratch), equal);
            EXPECT_EQ(albumKey("a", "t", a, scratch) == albumKey("a", "t", b, scratch), equal);
        }
    }
}

// Simply joined, "ab" + "c" and "a" + "bc" would both be "abc"; the key must also record where a
// field ends.
TEST(AlbumKeyTest, FieldsDoNotRunIntoEachOther) {
    std::string s;
    EXPECT_FALSE(albumKey("ab", "c", "", s) == albumKey("a", "bc", "", s));
    EXPECT_FALSE(albumKey("a", "", "b", s) == albumKey("a", "b", "", s));
    EXPECT_FALSE(albumKey("\xff", "", "", s) == albumKey("", "\xff", "", s));
}

TEST(AlbumKeyTest, SetFindsWhatWasAddedAndNothingElse) {
    AlbumKeySet set;
    std::string s;
    // The fixed seed gives the same numbers on each run. They must be distinct, because every
    // first insert is expected to return true.
    std::mt19937 rng(7);
    std::vector<QByteArray> added;
    for (int i = 0; i < 20000; ++i) {
        added.push_back(QByteArray::number(quint64(rng())));
        EXPECT_TRUE(set.insert(albumKey(added.back(), "t", "l", s)));
    }
    EXPECT_EQ(set.size(), 20000u);
    for (const QByteArray& a : added) {
        EXPECT_TRUE(set.contains(albumKey(a, "T", "L", s)));
        EXPECT_FALSE(set.insert(albumKey(a, "t", "l", s)));
        // The added texts are digits alone, so one ending in "x" cannot be among them.
        EXPECT_FALSE(set.contains(albumKey(a + "x", "t", "l", s)));
    }
}

} // namespace
} // namespace cw
