// The general text order on its own, and as SQLite uses it on a catalogue connection.
#include "store/catalogue_file.h"
#include "store/general_collation.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace cw {
namespace {

int compare(const QByteArray& a, const QByteArray& b) {
    return compareGeneralText(a.constData(), int(a.size()), b.constData(), int(b.size()));
}

struct Pair {
    const char* a; // UTF-8
    const char* b;
    bool equal;
};

const std::vector<Pair> kPairs = {
    {"", "", true},
    {"abc", "abc", true},
    {"abc", "ABC", true},
    {"Guns N' Roses", "GUNS N' ROSES", true},
    {"abc", "abd", false},
    {"abc", "abcd", false},
    {"a", "", false},
    {"@", "`", false}, // neighbours of the letters are not letters
    {"[", "{", false},
    {"Björk", "björk", true},
    {"Björk", "BJÖRK", true},
    {"Björk", "Bjork", false}, // accents are significant
    {"é", "e", false},
    {"é", "e\xcc\x81", false}, // precomposed and combining forms are different texts
    {"Émilie", "émilie", true},
    {"ß", "ss", false}, // simple folding: no expansion
    {"Straße", "STRASSE", false},
    {"ẞ", "ß", true}, // capital sharp s folds to ß
    {"Σ", "σ", true},
    {"ς", "σ", true}, // final sigma folds to sigma
    {"ΟΔΥΣΣΕΑΣ", "οδυσσεας", true},
    {"Лесоповал", "ЛЕСОПОВАЛ", true},
    {"Ёж", "ёж", true},
    {"Ёж", "Еж", false},
    {"\xe2\x84\xaa", "k", true}, // the Kelvin sign folds to ASCII k
    {"Mötley Crüe", "MÖTLEY CRÜE", true},
    {"坂本龍一", "坂本龍一", true},
    {"坂本龍一", "坂本龍二", false},
    {"🎵 Song", "🎵 SONG", true},
    {"\xff", "\xff", true},
    {"\xff", "\xfe", false},
    {"a\xc3", "a\xc3\xa4", false}, // a truncated sequence is not the letter
    {"é",
     "\xc3"
     "A",
     false},
    {"x\xc3\xa9", "x\xc3", false},
};

TEST(GeneralCollation, PairTable) {
    for (const Pair& p : kPairs) {
        const QByteArray a(p.a);
        const QByteArray b(p.b);
        const int ab = compare(a, b);
        const int ba = compare(b, a);
        EXPECT_EQ(ab == 0, p.equal) << p.a << " vs " << p.b;
        // A usable order: antisymmetric.
        EXPECT_EQ(ab<0, ba> 0) << p.a << " vs " << p.b;
        EXPECT_EQ(ab == 0, ba == 0) << p.a << " vs " << p.b;
    }
}

TEST(GeneralCollation, OrdersByFoldedText) {
    EXPECT_LT(compare("apple", "Banana"), 0);
    EXPECT_GT(compare("Zebra", "apple"), 0);
    EXPECT_LT(compare("abc", "abcd"), 0);
    EXPECT_LT(compare("z", "é"), 0);
}

TEST(GeneralCollation, IsRegisteredOnEveryCatalogueConnection) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    createCatalogueFile(path);
    Database db = openCatalogue(path);
    EXPECT_EQ(db.queryInt("SELECT 'Björk' = 'BJÖRK' COLLATE CW_GENERAL"), 1);
    EXPECT_EQ(db.queryInt("SELECT 'Björk' = 'Bjork' COLLATE CW_GENERAL"), 0);
    EXPECT_EQ(db.queryInt("SELECT 'a%' = 'abc' COLLATE CW_GENERAL"), 0);
}

} // namespace
} // namespace cw
