// FindFirst: whole-field equality under the general text order, the term bound as it is.
#include "catalogue_fixture.h"

#include "store/catalogue_file.h"
#include "store/record_set.h"
#include "support/test_support.h"

#include <algorithm>
#include <vector>

namespace cw::test {
namespace {

// Fills a small catalogue whose keys run from 1 to 11 in the order of the inserts, so bjork_ is 1,
// abba_ is 7 and long_ is 10. TermTable relies on this order, both for the first match and for the
// positions, so new records belong at the end.
class RecordSetFind : public CatalogueFixture {
public:
    void SetUp() override {
        CatalogueFixture::SetUp();
        bjork_ = addAlbum(QStringLiteral("Björk"), QStringLiteral("Homogenic"),
                          QStringLiteral("One Little Indian"));
        guns_ = addAlbum(QStringLiteral("Guns N' Roses"), QStringLiteral("Appetite"),
                         QStringLiteral("Geffen"));
        // The quote and the semicolon would end an SQL literal if the term were pasted into a
        // statement. Bound as a value it is plain text, and storedCount at the end of TermTable
        // shows the table still there with its 11 records.
        sql_ = addAlbum(QStringLiteral("x'); DROP TABLE Alblums;--"), QStringLiteral("Odd"));
        // These three names are wildcards for GLOB and LIKE. Were a term read as a pattern, "*"
        // would match the first record, key 1, instead of this one, key 4.
        star_ = addAlbum(QStringLiteral("*"));
        percent_ = addAlbum(QStringLiteral("%"));
        underscore_ = addAlbum(QStringLiteral("_"));
        abba_ =
            addAlbum(QStringLiteral("ABBA"), QStringLiteral("Arrival"), QStringLiteral("Polar"));
        // Has an empty artist but no title, so searches for the empty text can tell the two apart.
        // It shares its label with abba_, which comes earlier and must win the search for "polar".
        empty_ = addAlbum(QLatin1String(""), QString(), QStringLiteral("Polar"));
        // Key 9, not kept in a member: the search for "abba" has to stop at key 7, "ABBA",
        // although this later record matches letter for letter.
        addAlbum(QStringLiteral("abba"), QStringLiteral("Voulez-Vous"));
        long_ = addAlbum(QString(40, QLatin1Char('L')));
        // Another tool may write past the declared size; such a value is still never found.
        execSql(path_, "PRAGMA ignore_check_constraints = ON; INSERT INTO Alblums (Artist) "
                       "VALUES ('MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM')");
    }
    // The keys of the records above, named for the table of searches.
    std::int64_t bjork_ = 0, guns_ = 0, sql_ = 0, star_ = 0, percent_ = 0, underscore_ = 0,
                 abba_ = 0, empty_ = 0, long_ = 0;
};

struct Search {
    Field field;
    QString term;
    // A pointer to member, because the keys are known only once SetUp has filled the fixture; the
    // test reads them through this.
    std::int64_t RecordSetFind::*expected; // null: no match
};

TEST_F(RecordSetFind, TermTable) {
    const std::vector<Search> searches = {
        {Field::Artist, QStringLiteral("Björk"), &RecordSetFind::bjork_},
        {Field::Artist, QStringLiteral("björk"), &RecordSetFind::bjork_},
        {Field::Artist, QStringLiteral("BJÖRK"), &RecordSetFind::bjork_},
        {Field::Artist, QStringLiteral("Bjork"), nullptr}, // accents count
        {Field::Artist, QStringLiteral("Guns N' Roses"), &RecordSetFind::guns_},
        {Field::Artist, QStringLiteral("guns n' roses"), &RecordSetFind::guns_},
        {Field::Artist, QStringLiteral("x'); DROP TABLE Alblums;--"), &RecordSetFind::sql_},
        {Field::Artist, QStringLiteral("*"), &RecordSetFind::star_},
        {Field::Artist, QStringLiteral("%"), &RecordSetFind::percent_},
        {Field::Artist, QStringLiteral("_"), &RecordSetFind::underscore_},
        {Field::Artist, QStringLiteral("?"), nullptr},
        {Field::Artist, QStringLiteral("AB%"), nullptr},
        {Field::Artist, QStringLiteral("AB*"), nullptr},
        {Field::Artist, QStringLiteral("abba"), &RecordSetFind::abba_}, // first in stored order
        {Field::Artist, QStringLiteral(" ABBA"), nullptr},
        {Field::Artist, QStringLiteral("ABBA "), nullptr},
        {Field::Artist, QStringLiteral("ABB"), nullptr},
        {Field::Artist, QStringLiteral("Guns"), nullptr},
        {Field::Artist, QLatin1String(""), &RecordSetFind::empty_},
        {Field::Title, QLatin1String(""), nullptr}, // no value is not the empty text
        {Field::Artist, QString(40, QLatin1Char('l')), &RecordSetFind::long_},
        {Field::Artist, QString(41, QLatin1Char('M')), nullptr},
        {Field::Title, QStringLiteral("Homogenic"), &RecordSetFind::bjork_},
        {Field::Title, QStringLiteral("APPETITE"), &RecordSetFind::guns_},
        {Field::Title, QStringLiteral("Björk"), nullptr},
        {Field::Label, QStringLiteral("Geffen"), &RecordSetFind::guns_},
        {Field::Label, QStringLiteral("one little indian"), &RecordSetFind::bjork_},
        {Field::Label, QStringLiteral("polar"), &RecordSetFind::abba_},
        {Field::Label, QStringLiteral("Polar Music"), nullptr},
    };
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    for (const Search& s : searches) {
        const QString where =
            QStringLiteral("field %1 term \"%2\"").arg(fieldIndex(s.field)).arg(s.term);
        // Start each search from the last record, so a match must move and a miss must not.
        rs.MoveLast();
        // MoveLast puts this at key 11, which no search in the table expects. A find that failed
        // to move therefore cannot pass for a match.
        const std::int64_t before = rs.currentKey();
        rs.FindFirst(s.field, s.term);
        if (s.expected) {
            EXPECT_FALSE(rs.NoMatch()) << qPrintable(where);
            EXPECT_EQ(rs.currentKey(), this->*s.expected) << qPrintable(where);
            // The record's own key must agree with currentKey, so the values were loaded for the
            // new place and are not left from the last record.
            EXPECT_EQ(rs.values()[Field::AlblumId].toLongLong(), this->*s.expected)
                << qPrintable(where);
            // The position comes from the keyset: keys run 1, 2, 3, ... here.
            EXPECT_EQ(rs.AbsolutePosition(), this->*s.expected - 1) << qPrintable(where);
        } else {
            EXPECT_TRUE(rs.NoMatch()) << qPrintable(where);
            EXPECT_EQ(rs.currentKey(), before) << qPrintable(where);
        }
    }
    // Ten records come from addAlbum and one from the direct insert; the searches changed nothing.
    EXPECT_EQ(storedCount(), 11);
}

TEST_F(RecordSetFind, MissKeepsAPendingEditAndMatchAfterAMissClearsNoMatch) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // A newly opened record set stands on its first record, so one step leads to guns_, key 2. The
    // later match on key 1 then has to go backwards.
    rs.MoveNext();
    rs.setValue(Field::Notes, QStringLiteral("typed"));
    // A miss leaves both the place and the unsaved note alone; only NoMatch changes.
    rs.FindFirst(Field::Artist, QStringLiteral("nobody"));
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_TRUE(rs.isEditPending());
    EXPECT_EQ(rs.currentKey(), guns_);
    rs.FindFirst(Field::Artist, QStringLiteral("björk"));
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.currentKey(), bjork_);
}

TEST_F(RecordSetFind, FromBeyondTheEndAndOnAnEmptyTable) {
    {
        Database db = openCatalogue(path_);
        RecordSet rs(db);
        rs.MoveLast();
        // Steps past the last record, so the search starts with no current record and must clear
        // isEOF when it finds one.
        rs.MoveNext();
        rs.FindFirst(Field::Artist, QStringLiteral("ABBA"));
        EXPECT_FALSE(rs.NoMatch());
        EXPECT_FALSE(rs.isEOF());
        EXPECT_EQ(rs.currentKey(), abba_);
    }
    // The block above has closed its connection by now. The record set opened next starts on a
    // table without records, where isBOF and isEOF hold together.
    execSql(path_, "DELETE FROM Alblums");
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // The empty term is tried as well, since with no records it must miss like any other.
    for (const QString& term : {QString(QLatin1String("")), QStringLiteral("ABBA")}) {
        rs.FindFirst(Field::Artist, term);
        EXPECT_TRUE(rs.NoMatch());
        EXPECT_TRUE(rs.isBOF() && rs.isEOF());
    }
}

} // namespace
} // namespace cw::test

namespace cw::test {
namespace {

// Large enough that FindFirst scans key ranges side by side on connections of its own; the
// answer must still be the first match in stored order, wherever the matches lie.
class RecordSetFindLarge : public CatalogueFixture {
public:
    // The SQL in SetUp repeats this number as a literal, so the two must be changed together.
    static constexpr int kRecords = 250'000;
    void SetUp() override {
        CatalogueFixture::SetUp();
        // One statement inserts all the rows, which avoids a commit per row. The keys follow i
        // from 1 to 250000, so a record's position is its key less 1.
        execSql(path_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 250000) INSERT INTO Alblums (Artist) SELECT 'Filler ' || i "
                       "FROM n");
    }
    // The artist is placed between the quotes as it is, so it must not contain a single quote. The
    // change goes through execSql with the path, not through the connection of an open record set.
    void setArtist(std::int64_t key, const char* artist) {
        const QByteArray sql = QByteArray("UPDATE Alblums SET Artist = '") + artist +
                               "' WHERE Alblum_ID = " + QByteArray::number(key);
        execSql(path_, sql.constData());
    }
};

TEST_F(RecordSetFindLarge, FirstMatchInStoredOrderAcrossRanges) {
    // Keys near the quarter marks, where the ranges meet, and at both ends.
    const std::vector<std::vector<std::int64_t>> placements = {
        {kRecords},
        {1, kRecords},
        {kRecords / 4, kRecords / 4 + 1},
        {kRecords / 4 + 1, kRecords / 2 + 1, kRecords},
        {kRecords / 2, 3 * kRecords / 4 + 1},
        {3 * kRecords / 4 + 1},
    };
    // The keys of a placement ascend, so front() is the match expected, even when a range further
    // on holds one too. With {62500, 62501} the two lie on either side of the quarter mark.
    for (const auto& keys : placements) {
        for (const std::int64_t key : keys) {
            setArtist(key, "Needle");
        }
        {
            // The block closes the record set and its connection before the artists are changed
            // back.
            Database db = openCatalogue(path_);
            RecordSet rs(db);
            rs.FindFirst(Field::Artist, QStringLiteral("NEEDLE"));
            EXPECT_FALSE(rs.NoMatch()) << "first at " << keys.front();
            EXPECT_EQ(rs.currentKey(), keys.front());
            EXPECT_EQ(rs.AbsolutePosition(), keys.front() - 1);
            rs.FindFirst(Field::Artist, QStringLiteral("Haystack"));
            EXPECT_TRUE(rs.NoMatch());
            EXPECT_EQ(rs.currentKey(), keys.front());
        }
        // Takes the needles away again. Left in place, key 1 from the second placement would be
        // the first match in all the later ones.
        for (const std::int64_t key : keys) {
            setArtist(key, "Filler");
        }
    }
}

// The keyset of a table this size is read in key ranges side by side; gaps at the ranges'
// edges must neither lose nor double a key.
TEST_F(RecordSetFindLarge, KeysetHasEveryKeyOnceInOrder) {
    // Takes out the first and last keys and those beside the quarter marks: 62500 and 62501 around
    // the first, 125000 and 125001 around the second, 187501 just after the third.
    const std::vector<std::int64_t> gone = {1, 62500, 62501, 125000, 125001, 187501, 250000};
    for (const std::int64_t key : gone) {
        execSql(path_,
                QByteArray("DELETE FROM Alblums WHERE Alblum_ID = " + QByteArray::number(key))
                    .constData());
    }
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    EXPECT_EQ(rs.RecordCount(), kRecords - std::int64_t(gone.size()));
    EXPECT_EQ(rs.currentKey(), 2);
    for (const std::int64_t key : {2, 62499, 62502, 124999, 125002, 187500, 187502, 249998}) {
        // The position is the key less 1, less the deleted keys below it. For 62502 those are 1,
        // 62500 and 62501, so the position is 62498.
        const auto below =
            std::count_if(gone.begin(), gone.end(), [key](std::int64_t g) { return g < key; });
        ASSERT_TRUE(rs.moveToKey(key)) << key;
        EXPECT_EQ(rs.AbsolutePosition(), key - 1 - below) << key;
        rs.MoveNext();
        // The step may cross a gap, as from 62499 to 62502, and the step back must return to the
        // same key.
        const std::int64_t next = rs.currentKey();
        rs.MovePrevious();
        EXPECT_EQ(rs.currentKey(), key);
        EXPECT_GT(next, key);
    }
    rs.MoveLast();
    EXPECT_EQ(rs.currentKey(), 249999);
    // A deleted key is refused, not rounded to a neighbour.
    for (const std::int64_t key : gone) {
        EXPECT_FALSE(rs.moveToKey(key)) << key;
    }
}

TEST_F(RecordSetFindLarge, FindsARecordStoredMeanwhileBeyondTheKeyset) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // Written after the record set has read its keys, so key 250001 is not yet among them. The
    // search must still find it and take it in: the count grows by one and the record comes last,
    // at position 250000.
    execSql(path_, "INSERT INTO Alblums (Artist) VALUES ('Latecomer')");
    rs.FindFirst(Field::Artist, QStringLiteral("latecomer"));
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.currentKey(), kRecords + 1);
    EXPECT_EQ(rs.RecordCount(), kRecords + 1);
    EXPECT_EQ(rs.AbsolutePosition(), kRecords);
}

TEST_F(RecordSetFindLarge, SameAnswerWhileATransactionIsOpen) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // Other connections cannot see what this one has not committed, so the search stays on it.
    Transaction tx(db);
    // Runs on the record set's own connection inside the open transaction; a search on another
    // connection would still see 'Filler 200000' here and miss.
    db.exec("UPDATE Alblums SET Artist = 'Uncommitted' WHERE Alblum_ID = 200000");
    rs.FindFirst(Field::Artist, QStringLiteral("uncommitted"));
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.currentKey(), 200000);
}

} // namespace
} // namespace cw::test
