// Moves, flags and positions of the record set, and Delete, on real catalogue files.
#include "catalogue_fixture.h"

#include "store/catalogue_file.h"
#include "store/record_set.h"
#include "support/test_support.h"

#include <vector>

namespace cw::test {
namespace {

// Runs moves, key lookups and deletions on a record set over temporary catalogue files, then
// compares its position, flags, key and values with the state expected. The moves are plain data,
// so a table row names one, apply performs it and expectState reads the result back. Records are
// stored in the order of artistAt and a fresh file numbers its keys from 1, so key k stands at
// position k - 1 until something is deleted. Tests about outside changes write through the path
// while the record set is open, and that order is the point of them.
enum class Op { First, Last, Next, Previous };

const char* opName(Op op) {
    switch (op) {
    case Op::First:
        return "MoveFirst";
    case Op::Last:
        return "MoveLast";
    case Op::Next:
        return "MoveNext";
    case Op::Previous:
        return "MovePrevious";
    }
    return "?";
}

// Exceptions pass straight through to the caller, and the refused steps of MoveTable depend on
// that to see the DbError.
void apply(RecordSet& rs, Op op) {
    switch (op) {
    case Op::First:
        rs.MoveFirst();
        break;
    case Op::Last:
        rs.MoveLast();
        break;
    case Op::Next:
        rs.MoveNext();
        break;
    case Op::Previous:
        rs.MovePrevious();
        break;
    }
}

// One move and the state it must leave: the 0-based position (-1 for none) and the flags.
// A move that cannot be made throws and must leave the state as it was.
struct Step {
    Op op;
    int position;
    bool bof;
    bool eof;
    // The default lets a row with four values stand for a move that succeeds; a fifth value, true,
    // marks one that must throw.
    bool refused = false;
};

// The steps run one after another on a single record set, so each starts from the state the row
// above it left. Adding or removing a row changes what the rows below it test.
struct MoveCase {
    const char* name;
    int records;
    std::vector<Step> steps;
};

// The artist of record i (0-based) in the fixtures below.
QString artistAt(int i) {
    return QStringLiteral("Artist %1").arg(i);
}

// With a position it expects the values of artistAt(position), which holds only while no earlier
// record has been deleted: once key 1 is gone, position 0 shows Artist 1 and this check would
// fail. With position -1 it compares no artist, so it also fits after deletions; there the key
// must be -1 and every value invalid.
void expectState(const RecordSet& rs, int position, bool bof, bool eof, const QString& where) {
    EXPECT_EQ(rs.AbsolutePosition(), position) << qPrintable(where);
    EXPECT_EQ(rs.isBOF(), bof) << qPrintable(where);
    EXPECT_EQ(rs.isEOF(), eof) << qPrintable(where);
    EXPECT_EQ(rs.hasCurrent(), position >= 0) << qPrintable(where);
    if (position >= 0) {
        EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(position)) << qPrintable(where);
        // Ties the key the record set reports to the key column of the values it shows, so the two
        // cannot come from different records.
        EXPECT_EQ(rs.values()[Field::AlblumId].toLongLong(), rs.currentKey()) << qPrintable(where);
    } else {
        EXPECT_EQ(rs.currentKey(), -1) << qPrintable(where);
        for (const QVariant& v : rs.values().values) {
            EXPECT_FALSE(v.isValid()) << qPrintable(where);
        }
    }
}

class RecordSetMoves : public CatalogueFixture {};

TEST_F(RecordSetMoves, MoveTable) {
    // With one record, Next from position 0 goes past the end (-1, EOF) and a second Next is
    // refused with the state unchanged. Previous then comes back to 0, and another Previous goes
    // before the start (-1, BOF). On an empty set both flags are set and all four moves are
    // refused, First and Last included.
    const std::vector<MoveCase> cases = {
        {"empty",
         0,
         {{Op::First, -1, true, true, true},
          {Op::Last, -1, true, true, true},
          {Op::Next, -1, true, true, true},
          {Op::Previous, -1, true, true, true}}},
        {"one record",
         1,
         {{Op::Next, -1, false, true},
          {Op::Next, -1, false, true, true},
          {Op::Previous, 0, false, false},
          {Op::Previous, -1, true, false},
          {Op::Previous, -1, true, false, true},
          {Op::Next, 0, false, false},
          {Op::Last, 0, false, false},
          {Op::First, 0, false, false}}},
        {"several records",
         4,
         {{Op::Next, 1, false, false},
          {Op::Next, 2, false, false},
          {Op::Next, 3, false, false},
          {Op::Next, -1, false, true},
          {Op::Next, -1, false, true, true},
          {Op::Previous, 3, false, false},
          {Op::First, 0, false, false},
          {Op::Previous, -1, true, false},
          {Op::Last, 3, false, false},
          {Op::Previous, 2, false, false},
          {Op::First, 0, false, false},
          {Op::Previous, -1, true, false},
          {Op::Next, 0, false, false},
          {Op::Next, 1, false, false},
          {Op::Last, 3, false, false},
          {Op::Next, -1, false, true},
          {Op::First, 0, false, false}}},
    };
    for (const MoveCase& c : cases) {
        // Each case gets its own directory, so counts and keys start afresh. It is declared before
        // the databases and so destroyed after them, when the file has been closed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
        createCatalogueFile(path);
        {
            // The inner block closes the filling connection before the record set's connection
            // opens. The statement is declared after its database, so it goes first.
            Database fill = openCatalogue(path);
            Statement insert = fill.prepare("INSERT INTO Alblums (Artist) VALUES (?)");
            for (int i = 0; i < c.records; ++i) {
                insert.bind(1, artistAt(i)).run();
            }
        }
        Database db = openCatalogue(path);
        RecordSet rs(db);
        EXPECT_EQ(rs.RecordCount(), c.records) << c.name;
        // A set with records opens on the first one with both flags clear; an empty one opens at
        // -1 with both set.
        expectState(rs, c.records ? 0 : -1, c.records == 0, c.records == 0,
                    QStringLiteral("%1: on opening").arg(QLatin1String(c.name)));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const QString where = QStringLiteral("%1: step %2 %3")
                                      .arg(QLatin1String(c.name))
                                      .arg(i)
                                      .arg(QLatin1String(opName(s.op)));
            if (s.refused) {
                // Reaching the line after apply means the move was wrongly accepted. The error
                // must carry the number for no current record and name the file.
                try {
                    apply(rs, s.op);
                    ADD_FAILURE() << qPrintable(where) << " was not refused";
                } catch (const DbError& e) {
                    EXPECT_EQ(e.number(), ErrNoCurrentRecord) << qPrintable(where);
                    EXPECT_TRUE(e.description().contains(path)) << qPrintable(where);
                }
            } else {
                apply(rs, s.op);
            }
            // Runs after refused steps too, which is how a failed move is shown to have left
            // position, flags and values alone.
            expectState(rs, s.position, s.bof, s.eof, where);
        }
    }
}

// The fixture's three records have keys 1 to 3, so key 3 is position 2 and key 1 is position 0. A
// key that is not stored gives false, not an exception.
TEST_F(RecordSetMoves, MoveToKeyFindsStoredRecordsOnly) {
    for (int i = 0; i < 3; ++i) {
        addAlbum(artistAt(i));
    }
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    EXPECT_TRUE(rs.moveToKey(3));
    expectState(rs, 2, false, false, QStringLiteral("key 3"));
    EXPECT_FALSE(rs.moveToKey(99));
    expectState(rs, 2, false, false, QStringLiteral("missing key leaves the position"));
    EXPECT_TRUE(rs.moveToKey(1));
    expectState(rs, 0, false, false, QStringLiteral("key 1"));

    // A record stored meanwhile by another connection joins the keyset at its place.
    const std::int64_t later = addAlbum(artistAt(3));
    // The new record has key 4 and sorts last, hence position 3. The count is read after the
    // lookup, since it is the lookup that has to bring the key into the set.
    EXPECT_TRUE(rs.moveToKey(later));
    EXPECT_EQ(rs.RecordCount(), 4);
    expectState(rs, 3, false, false, QStringLiteral("key stored meanwhile"));
}

// Another program deletes records while the record set is open: a move that reaches one
// goes on in its direction to the next that still exists, and the keyset forgets it.
TEST_F(RecordSetMoves, MovesSkipRecordsDeletedMeanwhile) {
    for (int i = 0; i < 5; ++i) {
        addAlbum(artistAt(i));
    }
    // The artist counts in the order of storing, the position in the set as it is after the move,
    // so the two differ once an earlier record is gone.
    struct Case {
        const char* name;
        const char* deleted; // keys, as SQL
        Op before;           // where the record set stands first
        Op op;
        int artist;   // -1: no current record
        int position; // afterwards
        bool bof, eof;
    };
    // In the first case key 2 is deleted while key 1 is current. Next lands on key 3, which is
    // artist 2, at position 1 of the remaining 1, 3, 4, 5. Running out in one direction sets only
    // that direction's flag while a record remains; when all are gone, both are set.
    const Case cases[] = {
        {"next over one", "2", Op::First, Op::Next, 2, 1, false, false},
        {"next over two", "2, 3", Op::First, Op::Next, 3, 1, false, false},
        {"next over the rest", "2, 3, 4, 5", Op::First, Op::Next, -1, -1, false, true},
        {"previous over one", "4", Op::Last, Op::Previous, 2, 2, false, false},
        {"previous over the rest", "1, 2, 3, 4", Op::Last, Op::Previous, -1, -1, true, false},
        {"first", "1, 2", Op::Last, Op::First, 2, 0, false, false},
        {"last", "4, 5", Op::First, Op::Last, 2, 2, false, false},
        {"first when all are gone", "1, 2, 3, 4, 5", Op::Last, Op::First, -1, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing sqlite_sequence restarts the AUTOINCREMENT numbering at 1. Without it the
        // second round would store keys 6 to 10 and the deletions by key would hit nothing.
        execSql(path_, "DELETE FROM Alblums; DELETE FROM sqlite_sequence");
        for (int i = 0; i < 5; ++i) {
            addAlbum(artistAt(i));
        }
        Database db = openCatalogue(path_);
        RecordSet rs(db);
        // The record set must be open and in place before the deletion, or it would never have
        // held the deleted keys.
        apply(rs, c.before);
        execSql(path_, QByteArray("DELETE FROM Alblums WHERE Alblum_ID IN (") + c.deleted + ")");
        apply(rs, c.op);
        EXPECT_EQ(rs.AbsolutePosition(), c.position);
        EXPECT_EQ(rs.isBOF(), c.bof);
        EXPECT_EQ(rs.isEOF(), c.eof);
        if (c.artist >= 0) {
            EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(c.artist));
        } else {
            EXPECT_FALSE(rs.values()[Field::Artist].isValid());
        }
        // In each case the move passes over every deleted record, so the set must have forgotten
        // them all and its count agree with the file.
        EXPECT_EQ(rs.RecordCount(), storedCount());
    }
}

// The set stands on key 2 at position 1 when both its neighbours are deleted. Asking for 3 and
// then for 1 gives false each time and drops that key, so the current record slides to position 0
// of a set of one.
TEST_F(RecordSetMoves, MoveToKeyOfARecordDeletedMeanwhileMovesNowhere) {
    for (int i = 0; i < 3; ++i) {
        addAlbum(artistAt(i));
    }
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveNext();
    execSql(path_, "DELETE FROM Alblums WHERE Alblum_ID IN (1, 3)");
    EXPECT_FALSE(rs.moveToKey(3));
    EXPECT_FALSE(rs.moveToKey(1));
    // The current record stays, now the first.
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(1));
    EXPECT_EQ(rs.RecordCount(), 1);
}

// Gives each test three stored records, keys 1 to 3, for artists 0 to 2.
class RecordSetDelete : public CatalogueFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the records are added to the catalogue it prepares.
        CatalogueFixture::SetUp();
        for (int i = 0; i < 3; ++i) {
            keys_.push_back(addAlbum(artistAt(i)));
        }
    }
    std::vector<std::int64_t> keys_;
};

TEST_F(RecordSetDelete, ThenNextShowsTheFollowingRecordAndPreviousTheOneBefore) {
    // The second round does not start from the same order. Putting the record back gives it key 4,
    // so the set then holds artists 0, 2, 1 and the middle record deleted is artist 2. Previous
    // still has to reach artist 0 at position 0.
    for (const Op after : {Op::Next, Op::Previous}) {
        Database db = openCatalogue(path_);
        RecordSet rs(db);
        rs.MoveNext();
        // Read before Delete, since afterwards there is no current record to ask for its key.
        const std::int64_t gone = rs.currentKey();
        rs.Delete();
        // No record is current and neither flag is set until the next move.
        EXPECT_FALSE(rs.hasCurrent());
        EXPECT_EQ(rs.AbsolutePosition(), -1);
        EXPECT_FALSE(rs.isBOF());
        EXPECT_FALSE(rs.isEOF());
        EXPECT_FALSE(rs.values()[Field::Artist].isValid());
        EXPECT_EQ(rs.RecordCount(), 2);
        EXPECT_FALSE(storedValue(gone, "Alblum_ID").isValid());
        apply(rs, after);
        // In the first round keys 1 and 3 remain, so Next shows key 3, artist 2, at position 1:
        // the place the deleted record had.
        if (after == Op::Next) {
            EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(2));
            EXPECT_EQ(rs.AbsolutePosition(), 1);
        } else {
            EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(0));
            EXPECT_EQ(rs.AbsolutePosition(), 0);
        }
        // Put the deleted record back as a new one, for the next round.
        addAlbum(artistAt(1));
    }
}

TEST_F(RecordSetDelete, OfTheLastRecordLeavesNextPastTheEnd) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveLast();
    rs.Delete();
    rs.MoveNext();
    expectState(rs, -1, false, true, QStringLiteral("after deleting the last"));
    // From past the end, Previous returns to the last record still there, artist 1, and not to the
    // deleted one.
    rs.MovePrevious();
    EXPECT_EQ(rs.values()[Field::Artist].toString(), artistAt(1));
}

TEST_F(RecordSetDelete, OfTheFirstRecordLeavesPreviousBeforeTheStart) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // No move is needed first, because a set with records opens on the first one.
    rs.Delete();
    rs.MovePrevious();
    expectState(rs, -1, true, false, QStringLiteral("after deleting the first"));
}

TEST_F(RecordSetDelete, OfEveryRecordLeavesAnEmptySetThatNextSettles) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    for (int i = 0; i < 3; ++i) {
        rs.Delete();
        // Each Next steps onto the record after the deleted one, ready for the next Delete. After
        // the third Delete nothing is left, yet this Next must not throw, unlike Next on a set
        // that was empty when opened; it sets both flags instead.
        rs.MoveNext();
    }
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.isBOF());
    EXPECT_TRUE(rs.isEOF());
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(storedCount(), 0);
}

// Covers two ways of having no current record: standing past the end, and a new record pending
// after AddNew. Neither may remove anything, so the file still holds three.
TEST_F(RecordSetDelete, WithNoCurrentRecordIsRefused) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveLast();
    rs.MoveNext();
    try {
        rs.Delete();
        ADD_FAILURE() << "Delete past the end was not refused";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNoCurrentRecord);
    }
    rs.MoveFirst();
    rs.AddNew();
    EXPECT_THROW(rs.Delete(), DbError);
    EXPECT_EQ(storedCount(), 3);
}

// The record set keeps no statement open between calls, so another connection can take the
// file's exclusive lock after each of them.
TEST_F(RecordSetDelete, HoldsNoLockBetweenCalls) {
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    // Begin, insert and commit go in one string, so a successful call leaves no transaction open.
    // Each run adds one record, which the final count relies on.
    const char* write = "BEGIN EXCLUSIVE; INSERT INTO Alblums (Artist) VALUES ('other'); COMMIT";
    EXPECT_NO_THROW(execSql(path_, write)) << "after opening";
    rs.MoveNext();
    EXPECT_NO_THROW(execSql(path_, write)) << "after MoveNext";
    rs.FindFirst(Field::Artist, artistAt(2));
    EXPECT_NO_THROW(execSql(path_, write)) << "after a FindFirst that matches";
    rs.FindFirst(Field::Artist, QStringLiteral("nobody"));
    EXPECT_NO_THROW(execSql(path_, write)) << "after a FindFirst that does not";
    rs.setValue(Field::Title, QStringLiteral("edited"));
    rs.Update();
    EXPECT_NO_THROW(execSql(path_, write)) << "after Update";
    rs.Delete();
    EXPECT_NO_THROW(execSql(path_, write)) << "after Delete";
    // Three records from the set-up, less the one deleted, plus one for each of the six exclusive
    // writes.
    EXPECT_EQ(storedCount(), 3 - 1 + 6);
}

} // namespace
} // namespace cw::test
