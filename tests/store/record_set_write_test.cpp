// AddNew, setValue, Update, CancelUpdate: what is stored, and what a refused write leaves.
#include "catalogue_fixture.h"

#include "store/catalogue_file.h"
#include "store/general_collation.h"
#include "store/record_set.h"
#include "support/test_support.h"

#include <QDate>
#include <sqlite3.h>

namespace cw::test {
namespace {

// Follows a write from memory to the file. AddNew or setValue makes a pending record whose values
// the record set shows at once, Update stores it, and CancelUpdate or a move drops it. A value or
// file that refuses the write leaves the record pending, so the caller can correct or cancel it,
// whereas an edit whose record has vanished is dropped. The tests look at both sides, the record
// set's own state and what the file holds.
class RecordSetWrite : public CatalogueFixture {};

TEST_F(RecordSetWrite, NewRecordJoinsTheEndAndKeysAreNeverHandedOutTwice) {
    addAlbum(QStringLiteral("A"));
    addAlbum(QStringLiteral("B"));
    const std::int64_t last = addAlbum(QStringLiteral("C"));
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveLast();
    // Deletes the highest key, 3, because that is the one a plain rowid table would hand out
    // again: it takes the largest key present plus one. AUTOINCREMENT remembers the 3 and goes on
    // above it.
    rs.Delete();

    rs.MoveFirst();
    rs.AddNew();
    // While the new record is pending no stored record is current, so position and key are both -1
    // and the values start out invalid instead of copying the record left behind.
    EXPECT_TRUE(rs.isNewPending());
    EXPECT_FALSE(rs.hasCurrent());
    EXPECT_EQ(rs.AbsolutePosition(), -1);
    EXPECT_EQ(rs.currentKey(), -1);
    EXPECT_FALSE(rs.values()[Field::Artist].isValid());
    rs.setValue(Field::Artist, QStringLiteral("D"));
    EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("D"));
    rs.Update();

    EXPECT_FALSE(rs.isNewPending());
    EXPECT_GT(rs.currentKey(), last);
    // Two records remain after the deletion, at positions 0 and 1, so the stored new one becomes
    // current at position 2, even though AddNew was called from the first.
    EXPECT_EQ(rs.AbsolutePosition(), 2);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("D"));
    EXPECT_EQ(storedValue(rs.currentKey(), "Artist").toString(), QStringLiteral("D"));

    // Emptied altogether, the table still never hands out an old number.
    const std::int64_t newest = rs.currentKey();
    // Delete leaves no record current, so each round has to move to the first again before
    // deleting.
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
    rs.AddNew();
    rs.Update(); // stored at once with no values, as the toolbar's Create does
    EXPECT_GT(rs.currentKey(), newest);
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    // The flags set by the emptied set must clear once the new record is stored and current.
    EXPECT_FALSE(rs.isBOF());
    EXPECT_FALSE(storedValue(rs.currentKey(), "Artist").isValid());
    EXPECT_EQ(storedCount(), 1);
}

TEST_F(RecordSetWrite, EditIsStoredAndCancelGoesBack) {
    const std::int64_t key = addAlbum(QStringLiteral("Before"), QStringLiteral("Title"));
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.setValue(Field::Artist, QStringLiteral("Changed"));
    EXPECT_TRUE(rs.isEditPending());
    EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("Changed"));
    // Cancelling brings back the stored values in the record set; the file was never touched,
    // because setValue alone writes nothing.
    rs.CancelUpdate();
    EXPECT_FALSE(rs.isEditPending());
    EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("Before"));
    EXPECT_EQ(storedValue(key, "Artist").toString(), QStringLiteral("Before"));

    rs.setValue(Field::Artist, QStringLiteral("After"));
    rs.setValue(Field::YearRecorded, QStringLiteral("1996")); // typed text becomes a number
    rs.setValue(Field::DatePurchased, QDate(1996, 12, 16));
    rs.setValue(Field::AlblumId, QString::number(key)); // the hidden key box, unchanged
    rs.Update();
    EXPECT_FALSE(rs.isEditPending());
    EXPECT_EQ(storedValue(key, "Artist").toString(), QStringLiteral("After"));
    // Title was not set in this edit and keeps its stored text.
    EXPECT_EQ(storedValue(key, "Title").toString(), QStringLiteral("Title"));
    EXPECT_EQ(storedValue(key, "YearRecorded"), QVariant(qint64(1996)));
    // A QDate is stored as ISO text, the form the column's readers get back.
    EXPECT_EQ(storedValue(key, "DatePurchased").toString(), QStringLiteral("1996-12-16"));
    EXPECT_EQ(rs.values()[Field::YearRecorded], QVariant(qint64(1996)));

    // Setting the key to its own value was accepted above, but another value is refused by
    // setValue itself, before any edit becomes pending. That is why the Update below then has
    // nothing to store and throws.
    EXPECT_THROW(rs.setValue(Field::AlblumId, qint64(key + 1)), DbError);
    EXPECT_FALSE(rs.isEditPending());
    EXPECT_THROW(rs.Update(), DbError); // nothing pending
}

// The move neither throws nor saves: the typed value is lost and the stored one stays.
TEST_F(RecordSetWrite, MoveDropsAPendingEdit) {
    addAlbum(QStringLiteral("One"));
    const std::int64_t second = addAlbum(QStringLiteral("Two"));
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveNext();
    rs.setValue(Field::Artist, QStringLiteral("unsaved"));
    rs.MoveFirst();
    EXPECT_FALSE(rs.isEditPending());
    EXPECT_EQ(storedValue(second, "Artist").toString(), QStringLiteral("Two"));
}

// The edited record deleted by another program: the record set says so, forgets the key and
// stands as after Delete, so Next and Previous go on from where it was.
TEST_F(RecordSetWrite, EditOfARecordDeletedMeanwhileIsRefusedAndItsKeyForgotten) {
    addAlbum(QStringLiteral("One"));
    const std::int64_t second = addAlbum(QStringLiteral("Two"));
    addAlbum(QStringLiteral("Three"));
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    rs.MoveNext();
    // Deleted after the record set has moved onto it. The setValue below still succeeds, as it
    // works in memory; the loss only shows when Update tries to store.
    execSql(path_,
            QByteArray("DELETE FROM Alblums WHERE Alblum_ID = ") + QByteArray::number(second));
    rs.setValue(Field::Artist, QStringLiteral("edited"));
    try {
        rs.Update();
        ADD_FAILURE() << "the edit of a deleted record was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), ErrNotFound);
        EXPECT_TRUE(e.description().contains(path_)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("deleted")))
            << e.description().toStdString();
    }
    // Unlike a refused value, this leaves nothing pending, since there is no longer a record to
    // store the edit in.
    EXPECT_FALSE(rs.isEditPending());
    EXPECT_FALSE(rs.hasCurrent());
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(storedCount(), 2);
    // Keys 1 and 3 remain, so Next from the gap reaches Three at position 1.
    rs.MoveNext();
    EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("Three"));
    EXPECT_EQ(rs.AbsolutePosition(), 1);
}

struct Refusal {
    Field field;
    QVariant value;
    // The name the error description has to contain, so that the user can tell which field to
    // correct.
    const char* fieldName;
};

TEST_F(RecordSetWrite, RefusedValueLeavesTheRecordPendingAndTheFileUnchanged) {
    const std::int64_t key = addAlbum(QStringLiteral("Kept"));
    // The text values are one character over their limits, 41 for 40 and 9 for 8. The accented
    // letter takes two bytes in UTF-8, so its row keeps to a limit counted in characters. The
    // others are a year above 32767, one that is no number, one that is not whole, a day that does
    // not exist and a date not in ISO form.
    const std::vector<Refusal> refusals = {
        {Field::Artist, QString(41, QLatin1Char('a')), "Artist"},
        {Field::Title, QString(41, QChar(0x00E9)), "Title"},
        {Field::Value, QStringLiteral("123456789"), "Value"},
        {Field::YearRecorded, qint64(40000), "YearRecorded"},
        {Field::YearRecorded, QStringLiteral("nineteen"), "YearRecorded"},
        {Field::YearRecorded, 1996.5, "YearRecorded"},
        {Field::DatePurchased, QStringLiteral("1996-02-30"), "DatePurchased"},
        {Field::DatePurchased, QStringLiteral("16/12/1996"), "DatePurchased"},
    };
    const QByteArray before = test::storedContent(path_);
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    for (const bool asNew : {false, true}) {
        for (const Refusal& r : refusals) {
            const QString where = QStringLiteral("%1 %2 = %3")
                                      .arg(asNew ? "new" : "edit", r.fieldName, r.value.toString());
            if (asNew) {
                rs.AddNew();
            }
            // A value that fits goes along with the bad one. The write must fail as a whole, so
            // the note may not reach the file either.
            rs.setValue(Field::Notes, QStringLiteral("with a note"));
            rs.setValue(r.field, r.value);
            try {
                rs.Update();
                ADD_FAILURE() << qPrintable(where) << " was stored";
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), ErrFieldRefused) << qPrintable(where);
                EXPECT_TRUE(e.description().contains(QLatin1String(r.fieldName)))
                    << qPrintable(where) << ": " << e.what();
                EXPECT_TRUE(e.description().contains(path_)) << qPrintable(where);
            }
            // After the refusal the same kind of record is still pending and still shows the
            // refused value, so it can be corrected in place.
            EXPECT_EQ(rs.isNewPending(), asNew) << qPrintable(where);
            EXPECT_EQ(rs.isEditPending(), !asNew) << qPrintable(where);
            EXPECT_EQ(rs.values()[r.field], r.value) << qPrintable(where);
            EXPECT_EQ(rs.RecordCount(), 1) << qPrintable(where);
            // Cancelling a new record also returns to the record that was current before AddNew,
            // so each round starts from Kept.
            rs.CancelUpdate();
            EXPECT_EQ(rs.currentKey(), key) << qPrintable(where);
            EXPECT_EQ(rs.values()[Field::Artist].toString(), QStringLiteral("Kept"));
        }
    }
    EXPECT_EQ(test::storedContent(path_), before);

    // The record set stays usable: the same pending record with a value that fits is stored.
    rs.AddNew();
    rs.setValue(Field::YearRecorded, qint64(40000));
    EXPECT_THROW(rs.Update(), DbError);
    // No second AddNew is needed, as the refused record is still pending. The value is the lowest
    // a SMALLINT column accepts here, so it also tests that end of the range.
    rs.setValue(Field::YearRecorded, qint64(-32768));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(storedValue(rs.currentKey(), "YearRecorded"), QVariant(qint64(-32768)));
}

TEST_F(RecordSetWrite, ReadOnlyFileRefusesTheWriteAndKeepsItPending) {
    const std::int64_t key = addAlbum(QStringLiteral("Kept"));
    const QByteArray before = readAll(path_);
    // Opened read-only as openCatalogue does for a file it may not write.
    Database db = Database::open(path_, Database::Mode::ReadOnly);
    // Registered by hand because this test opens the database directly and not through
    // openCatalogue.
    registerGeneralCollation(db);
    RecordSet rs(db);
    rs.setValue(Field::Artist, QStringLiteral("Changed"));
    try {
        rs.Update();
        ADD_FAILURE() << "a read-only file was written";
    } catch (const DbError& e) {
        // The low byte of an SQLite result code is the primary code. An extended code such as 1032
        // is 4 * 256 + 8 and masks to 8, SQLITE_READONLY, so the check holds for either form.
        EXPECT_EQ(e.number() & 0xff, SQLITE_READONLY);
        EXPECT_TRUE(e.description().contains(path_));
        EXPECT_TRUE(e.description().contains(QLatin1String("read-only"))) << e.what();
    }
    EXPECT_TRUE(rs.isEditPending());
    // Delete is refused by the same file, and the record has to stay in the set: count and key are
    // as before.
    EXPECT_THROW(rs.Delete(), DbError);
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.currentKey(), key);
    EXPECT_EQ(readAll(path_), before);
}

// A file that cannot grow stands in for a full disk.
TEST_F(RecordSetWrite, FullFileRefusesTheNewRecordAndKeepsItPending) {
    Database db = openCatalogue(path_);
    const std::int64_t pages = db.queryInt("PRAGMA page_count");
    // Capping the file at its present page count means no new page can be added. Records still fit
    // into the free room of existing pages, so the refusal comes only after some have been stored.
    db.exec(QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages)).constData());
    RecordSet rs(db);
    const QString note(255, QLatin1Char('n'));
    bool refused = false;
    // The bound ends the loop if the cap never takes effect; the assertion after it then fails the
    // test.
    for (int i = 0; i < 200 && !refused; ++i) {
        rs.AddNew();
        rs.setValue(Field::Notes, note);
        try {
            rs.Update();
        } catch (const DbError& e) {
            refused = true;
            EXPECT_EQ(e.number() & 0xff, SQLITE_FULL);
            EXPECT_TRUE(e.description().contains(QLatin1String("disk is full"))) << e.what();
        }
    }
    ASSERT_TRUE(refused);
    EXPECT_TRUE(rs.isNewPending());
    EXPECT_EQ(rs.values()[Field::Notes].toString(), note);
    // Only the records that were really stored count; the pending one is in neither number.
    EXPECT_EQ(rs.RecordCount(), storedCount());
    // The check gives a single row, ok, when the failed insert has left the file's structure
    // whole.
    Statement check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), QStringLiteral("ok"));
}

TEST_F(RecordSetWrite, AnotherToolsWrongTypedValuesReadBackAsTheyAre) {
    execSql(path_, "PRAGMA ignore_check_constraints = ON;"
                   "INSERT INTO Alblums (Artist, Title, YearRecorded, DatePurchased, Notes) "
                   "VALUES (42, 'Forty-Two', 'nineteen', 12.5, x'00ff')");
    Database db = openCatalogue(path_);
    RecordSet rs(db);
    const FieldValues& v = rs.values();
    // Artist has text affinity, so SQLite itself stored the number as text.
    EXPECT_EQ(v[Field::Artist], QVariant(QStringLiteral("42")));
    EXPECT_EQ(v[Field::YearRecorded], QVariant(QStringLiteral("nineteen")));
    EXPECT_EQ(v[Field::DatePurchased], QVariant(12.5));
    // The length is given because the bytes start with a zero, which would otherwise end the array
    // at once.
    EXPECT_EQ(v[Field::Notes], QVariant(QByteArray("\x00\xff", 2)));
    EXPECT_FALSE(v[Field::Label].isValid());

    // Editing one field leaves the odd values of the others alone.
    rs.setValue(Field::Title, QStringLiteral("Edited"));
    // Must succeed although the row holds a year text that Update refuses when it is set as a new
    // value.
    rs.Update();
    EXPECT_EQ(rs.values()[Field::Title].toString(), QStringLiteral("Edited"));
    EXPECT_EQ(rs.values()[Field::YearRecorded], QVariant(QStringLiteral("nineteen")));
    EXPECT_EQ(rs.values()[Field::Notes], QVariant(QByteArray("\x00\xff", 2)));
}

} // namespace
} // namespace cw::test
