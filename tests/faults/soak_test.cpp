// A long seeded run of the real main window: random commands of every kind, each checked
// against a simple model of the table, so no sequence of them can lose a stored record,
// corrupt the file, or drop what the user typed without saying so.

#include "soak_inputs.h"
#include "soak_model.h"
#include "soak_support.h"
#include "window/window_fixture.h"

#include "main_window/toolbar_buttons.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMap>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolBar>
#include <chrono>
#include <cstdio>
#include <deque>
#include <numeric>
#include <optional>
#include <utility>

using namespace cw;
using namespace cw::soak;

namespace {

// At most 60 units come out: 60 pass unchanged, 61 become 57 and three dots.
QString shortened(const QString& s) {
    return s.size() > 60 ? s.left(57) + QStringLiteral("...") : s;
}

// Labels for failure reports and the command history, looked up by fieldIndex, so their order must
// follow the fields.
const char* const kCaptions[kFieldCount] = {"Album ID", "Artist", "Title", "Label", "Media",
                                            "Music",    "Value",  "Year",  "Date",  "Notes"};

// The base order matters: TMPDIR is switched before the window fixture is constructed and restored
// only after the fixture has been destroyed.
class SoakTest : private InMemoryTempFolder, public test::WindowFixture {
protected:
    QWidget* box(Field field) const {
        return field == Field::MediaType   ? window->cboMedium()
               : field == Field::MusicType ? window->cboMusicType()
                                           : window->txtFields(field);
    }

    // Combo boxes and line edits are recognised by cast; a control that is neither is taken to be
    // Notes.
    QString boxText(Field field) const {
        QWidget* w = box(field);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            return combo->currentText();
        }
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            return line->text();
        }
        return window->notesField()->text();
    }

    // The user comes back to the main window (the Find dialog may have taken the focus).
    QWidget* focusInMain() {
        if (QApplication::activeWindow() != window.get()) {
            QApplication::setActiveWindow(window.get());
        }
        QWidget* focus = QApplication::focusWidget();
        // Focus may be nowhere or in another window, and a key sent there would miss the main
        // window's shortcuts. Artist serves as the landing place.
        if (!focus || focus->window() != window.get()) {
            window->txtFields(Field::Artist)->setFocus();
            focus = QApplication::focusWidget();
        }
        // Should the platform grant no focus at all, the Artist box is still returned, so pressKey
        // has a target.
        return focus ? focus : window->txtFields(Field::Artist);
    }

    void pressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focusInMain(), Qt::Key(key), mods);
    }

    void clickToolbar(const char* key) {
        focusInMain();
        for (QAction* action : window->Toolbar1()->actions()) {
            if (toolbarKey(*action) == QLatin1String(key)) {
                QTest::mouseClick(window->Toolbar1()->widgetForAction(action), Qt::LeftButton);
                return;
            }
        }
        // A missing button is recorded as a failure, because the step would otherwise pass for a
        // click that did nothing.
        ADD_FAILURE() << "no toolbar button " << key;
    }

    // Select all, delete, then type character by character; one key event a character, so
    // characters outside the basic plane arrive whole, as an input method sends them.
    void typeInto(Field field, const QString& text) {
        focusInMain();
        QWidget* w = box(field);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        // toUcs4 joins surrogate pairs: a character such as U+1F3B5 is one event carrying two
        // UTF-16 units, not two events with half a character each.
        for (uint cp : text.toUcs4()) {
            const char32_t c = char32_t(cp);
            // Printable ASCII, 0x20 to 0x7e, has a key of its own; other characters travel as the
            // event's text under an unknown key.
            if (c >= 0x20 && c < 0x7f) {
                QTest::keyClick(w, char(c));
            } else {
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                                    Qt::NoModifier);
            }
        }
    }

    // Start and length count UTF-16 units, as the model's copy, cut and paste receive them, and
    // must lie within the text the box holds.
    void selectIn(Field field, qsizetype start, qsizetype length) {
        focusInMain();
        QWidget* w = box(field);
        w->setFocus();
        if (field == Field::Notes) {
            // textCursor() returns a copy, so it has to be set back. The first setPosition places
            // the anchor and the second stretches the selection from it; with length 0 it stays a
            // plain caret.
            QTextCursor c = window->notesField()->textCursor();
            c.setPosition(int(start));
            c.setPosition(int(start + length), QTextCursor::KeepAnchor);
            window->notesField()->setTextCursor(c);
            return;
        }
        QLineEdit* line = qobject_cast<QLineEdit*>(w);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The cast above gives null for a combo box, whose text lives in an inner line edit.
            line = combo->lineEdit();
        }
        if (length == 0) {
            // Even with nothing selected the caret's place counts, since a paste inserts there.
            line->setCursorPosition(int(start));
        } else {
            line->setSelection(int(start), int(length));
        }
    }

    // A selection on character boundaries of what the box holds, often empty.
    std::pair<qsizetype, qsizetype> someSelection(const QString& text, Rng& rng) {
        // Position 0 is a boundary even in an empty text, so there is always one to pick, and an
        // empty box yields the selection 0+0.
        QList<qsizetype> bounds{0};
        for (qsizetype i = 0; i < text.size(); ++i) {
            // No boundary falls inside a surrogate pair. For a letter, a pair and a letter (4
            // units) the list is 0, 1, 3, 4. A high surrogate that ends the text counts as a
            // character of its own.
            if (!(text.at(i).isHighSurrogate() && i + 1 < text.size())) {
                bounds << i + 1;
            }
        }
        const qsizetype a = bounds.at(rng.below(int(bounds.size())));
        // A quarter of the selections are made empty on purpose; others are empty when both picks
        // coincide.
        const qsizetype b = rng.percent(25) ? a : bounds.at(rng.below(int(bounds.size())));
        return {std::min(a, b), std::abs(b - a)};
    }

    // What differs between the window and the model after a step; empty when nothing does.
    QStringList differences(const WindowModel& model, const Outcome& expected, bool readFile) {
        QStringList d;
        QList<Box> boxes;
        for (const auto& b : services.boxes()) {
            boxes.append({b.prompt, b.style, b.title});
        }
        // Lists are compared whole, so the order of the boxes, their style and their title count
        // as well as the prompt.
        if (boxes != expected.boxes) {
            QStringList want, got;
            for (const Box& b : expected.boxes) {
                want << QStringLiteral("[%1|%2|%3]").arg(b.prompt).arg(b.style).arg(b.title);
            }
            for (const Box& b : boxes) {
                got << QStringLiteral("[%1|%2|%3]").arg(b.prompt).arg(b.style).arg(b.title);
            }
            d << QStringLiteral("boxes: want %1, got %2").arg(want.join(' '), got.join(' '));
        }
        if (services.beeps() != expected.beeps) {
            d << QStringLiteral("beeps: want %1, got %2").arg(expected.beeps).arg(services.beeps());
        }
        // The model has no say here: after each command the pointer must be back to the default,
        // or a busy pointer was left behind.
        if (services.mousePointer() != PointerDefault) {
            d << QStringLiteral("pointer left at %1").arg(services.mousePointer());
        }
        if (caption() != model.caption()) {
            d << QStringLiteral("caption: want %1, got %2").arg(model.caption(), caption());
        }
        for (const Field f : kAllFields) {
            if (boxText(f) != model.shown(f)) {
                d << QStringLiteral("%1 shows \"%2\", want \"%3\"")
                         .arg(kCaptions[fieldIndex(f)], boxText(f), model.shown(f));
            }
        }
        const bool editable = model.editable();
        // Read-only is the opposite of taking input, so equality means a mismatch. The text boxes
        // follow takesInput, which also bars a value shown cut, while the combo box is checked
        // against editable alone.
        if (field(Field::Artist)->isReadOnly() == model.takesInput(Field::Artist) ||
            window->notesField()->isReadOnly() == model.takesInput(Field::Notes) ||
            window->cboMedium()->isEnabled() != editable) {
            d << QStringLiteral("fields should be %1%2")
                     .arg(editable ? "editable" : "read-only",
                          editable && !model.takesInput(Field::Notes) ? ", Notes read-only" : "");
        }
        if (QApplication::clipboard()->text() != model.clipboard()) {
            d << QStringLiteral("clipboard: want \"%1\", got \"%2\"")
                     .arg(model.clipboard(), QApplication::clipboard()->text());
        }
        // Reading the file means stepping through the whole table, so the caller decides when it
        // is worth it.
        if (readFile) {
            const QStringList want = rowLines(model);
            const QStringList got = reader->rows();
            if (want != got) {
                d << QStringLiteral("file rows differ:\n  want %1\n  got  %2")
                         .arg(want.join(QLatin1String("\n       ")),
                              got.join(QLatin1String("\n       ")));
            }
        }
        return d;
    }

    // Created once the file exists and kept for the run, so the window's commits are seen from
    // another connection. As a member of the derived class it closes before the fixture is torn
    // down.
    std::unique_ptr<FileReader> reader;
};

// Shifts the balance between adding and deleting, so the run meets both a fuller table and an
// empty one. A random number is cast to this type, so the values must stay consecutive from 0.
enum class Phase { Mixed, Filling, Draining };

TEST_F(SoakTest, RandomCommandsAgreeWithTheModel) {
    const QuietOffscreenWarnings quiet;
    // A fixed seed by default, so the suite gives the same answer on every run; set
    // CW_SOAK_SEED to a number to replay a run, or to "random" to explore a new sequence.
    const bool random = qgetenv("CW_SOAK_SEED") == "random";
    // A clock value serves only as a starting point; it is printed below, and passing it back as a
    // number starts the generator the same way.
    const std::uint64_t seed =
        random ? std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count())
               : envNumber("CW_SOAK_SEED", 19961216);
    const std::uint64_t stepBudget = envNumber("CW_SOAK_STEPS", 20000);
    // Elapsed time decides where the run stops, not which commands it picks, so a replay on a
    // slower machine may cover fewer steps of the same sequence.
    const std::uint64_t secondBudget = envNumber("CW_SOAK_SECONDS", 60);
    std::printf("soak seed %llu (CW_SOAK_SEED=%llu replays it), budget %llu steps or %llu s\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(stepBudget),
                static_cast<unsigned long long>(secondBudget));
    // Flushed at once so the seed is on record even if the run crashes.
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));

    Rng rng(seed);
    std::vector<Row> seeded = seedRows(rng, rng.between(0, 20));
    // Written as another tool would, with the engine's checks off for the values beyond the
    // field sizes.
    createCatalogueFile(path);
    QString sql = QStringLiteral("PRAGMA ignore_check_constraints = ON; BEGIN;");
    for (const Row& row : seeded) {
        QStringList cells;
        for (const Field f : kUserFields) {
            cells << row.values.at(size_t(f)).quoted();
        }
        // The key is left out, so the engine numbers the rows itself. quoted() yields SQL literals
        // that can be joined straight into the statement, and the columns must be listed in the
        // order of kUserFields.
        sql += QStringLiteral(" INSERT INTO Alblums (Artist, Title, Label, MediaType, MusicType, "
                              "Value, YearRecorded, DatePurchased, Notes) VALUES (%1);")
                   .arg(cells.join(QLatin1String(", ")));
    }
    test::execSql(path, (sql + QStringLiteral(" COMMIT;")).toUtf8().constData());
    startWindow();
    // A fatal assertion inside a helper leaves only that helper, so the test has to check for it
    // before going on.
    ASSERT_FALSE(HasFatalFailure());
    reader = std::make_unique<FileReader>(path);
    // The next key follows the seeded ones: with 3 rows the model expects a new record to get 4.
    WindowModel model(seeded, std::int64_t(seeded.size()) + 1);
    // The model starts with an empty clipboard, so the real one must too; messages logged while
    // starting up are dropped for the same reason.
    QApplication::clipboard()->clear();
    services.clearLog();
    {
        // Both sides must agree, file included, before the first command; otherwise a later
        // difference could not be pinned on a step.
        const QStringList first = differences(model, Outcome{}, true);
        ASSERT_TRUE(first.isEmpty()) << first.join('\n').toStdString();
    }

    std::deque<QString> history;
    QMap<QString, int> tally; // what the run went through, for its report
    Phase phase = Phase::Mixed;
    std::uint64_t phaseEnds = 400;
    QElapsedTimer clock;
    clock.start();
    // Kept apart from the model's own memory of the search. Closing the dialog does not clear it,
    // so a repeated term may follow a close and must then count as a first press.
    std::optional<std::pair<Field, QString>> lastFind; // the dialog's last search
    std::uint64_t step = 0;
    for (; step < stepBudget && clock.elapsed() < qint64(secondBudget) * 1000; ++step) {
        // Equality is enough: step rises by one and the end is always set ahead of it.
        if (step == phaseEnds) {
            phase = Phase(rng.below(3));
            phaseEnds = step + std::uint64_t(rng.between(200, 1200));
        }
        // Above 40 rows the phase is overruled, and draining goes on below that mark. Once empty,
        // the table has a 5 percent chance a step of filling again, so commands also get exercised
        // with no rows.
        if (model.count() > 40) {
            phase = Phase::Draining;
        } else if (phase == Phase::Draining && model.count() == 0 && rng.percent(5)) {
            phase = Phase::Filling;
        }
        const int adds = phase == Phase::Filling ? 14 : phase == Phase::Draining ? 1 : 4;
        const int deletes = phase == Phase::Draining ? 30 : phase == Phase::Filling ? 2 : 6;
        // Weights: move keys, move buttons, New, Create, Delete, type, find, clipboard, close.
        const int weights[] = {22, 10, adds, adds / 2, deletes, 34, 8, 10, 1};
        int roll = rng.below(std::accumulate(std::begin(weights), std::end(weights), 0));
        int kind = 0;
        // Walks the weights until the roll falls inside one. A mixed roll of 35 loses 22, then 10,
        // and the remaining 3 is below 4, giving kind 2, New. The roll is below the total, so the
        // walk ends within the array.
        while (roll >= weights[kind]) {
            roll -= weights[kind++];
        }

        // Boxes and beeps are compared per step, so nothing from the previous command may remain.
        services.clearLog();
        Outcome expected;
        QString what;
        switch (kind) {
        case 0:
        case 1: {
            // Keys, buttons and names share one order, that of Move: First, Last, Next, Previous.
            // The index is cast to Move below.
            static constexpr int kKeys[] = {Qt::Key_F5, Qt::Key_F6, Qt::Key_F2, Qt::Key_F3};
            static constexpr const char* kButtons[] = {"First Record", "Last Record", "Next",
                                                       "Previous"};
            static constexpr const char* kKeyNames[] = {"F5", "F6", "F2", "F3"};
            const int m = rng.below(4);
            if (kind == 0) {
                what = QString::fromLatin1(kKeyNames[m]);
                pressKey(kKeys[m]);
            } else {
                what = QStringLiteral("toolbar ") + kButtons[m];
                clickToolbar(kButtons[m]);
            }
            expected = model.move(Move(m));
            break;
        }
        case 2:
            what = QStringLiteral("Ctrl+N");
            pressKey(Qt::Key_N, Qt::ControlModifier);
            expected = model.addNew();
            break;
        case 3:
            what = QStringLiteral("toolbar Create");
            clickToolbar("Create");
            expected = model.create();
            break;
        case 4: {
            const bool yes = rng.percent(65);
            const bool byKey = rng.percent(50);
            what = QStringLiteral("%1 answered %2")
                       .arg(byKey ? "Ctrl+D" : "toolbar Delete", yes ? "Yes" : "No");
            // Asked before either side acts, while the model still describes the state in which
            // Delete is pressed. An answer is queued only when the question will come, so none is
            // left over.
            if (model.deleteAsks()) {
                services.queueAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
            }
            if (byKey) {
                pressKey(Qt::Key_D, Qt::ControlModifier);
            } else {
                clickToolbar("Delete");
            }
            expected = model.remove(yes);
            break;
        }
        case 5: {
            const Field f = Field(rng.between(fieldIndex(Field::Artist), fieldIndex(Field::Notes)));
            const QString text = typedText(f, rng);
            what = QStringLiteral("type %1 \"%2\"").arg(kCaptions[fieldIndex(f)], shortened(text));
            typeInto(f, text);
            // expected stays empty: typing by itself may show no box and make no beep, whatever
            // the text. Values are judged only when a later command stores them.
            model.type(f, text);
            break;
        }
        case 6: {
            static constexpr Field kBy[] = {Field::Artist, Field::Title, Field::Label};
            // Often the same search again, which goes on to the next match.
            const bool again = lastFind && rng.percent(40);
            const Field f = again ? lastFind->first : rng.pick(kBy);
            const QString term = again ? lastFind->second : findTerm(model, f, rng);
            lastFind = std::pair(f, term);
            what = QStringLiteral("find %1 \"%2\"").arg(kCaptions[fieldIndex(f)], shortened(term));
            // The menu handler runs on each search, whether or not the dialog is already open.
            window->mnuFindRecord_Click();
            frmFind* find = window->findDialog();
            ASSERT_NE(find, nullptr);
            (f == Field::Artist  ? find->rbtArtist()
             : f == Field::Title ? find->rbtAlbum()
                                 : find->rbtByLabel())
                ->setChecked(true);
            find->txtSearch()->setText(term);
            find->btnFind_Click();
            expected = model.find(f, term);
            break;
        }
        case 7: {
            // A field that can take the focus: the combo boxes are disabled with no record.
            Field f = Field(rng.between(fieldIndex(Field::Artist), fieldIndex(Field::Notes)));
            if (!model.editable() && (f == Field::MediaType || f == Field::MusicType)) {
                f = Field::Artist;
            }
            // The offsets come from the model's text, which the previous step's check found equal
            // to the window's, so they fit both.
            const auto [start, length] = someSelection(model.shown(f), rng);
            static constexpr const char* kOps[] = {"mnuCopy", "mnuCut", "mnuPaste"};
            const int op = rng.below(3);
            what = QStringLiteral("%1 in %2 at %3+%4")
                       .arg(kOps[op], kCaptions[fieldIndex(f)])
                       .arg(start)
                       .arg(length);
            selectIn(f, start, length);
            window->action(kOps[op])->trigger();
            if (op == 0) {
                model.copy(f, start, length);
            } else if (op == 1) {
                model.cut(f, start, length);
            } else {
                model.paste(f, start, length);
            }
            break;
        }
        default:
            what = QStringLiteral("close Find");
            if (window->findDialog()) {
                window->findDialog()->btnClose_Click();
                // Carries out pending deleteLater calls now, because no event loop runs between
                // steps to do it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            model.closeFind();
            break;
        }
        for (const Box& b : expected.boxes) {
            ++tally[b.prompt];
        }
        // Adding 0 still creates the entry, so a situation the run never reached appears in the
        // report with a count of 0.
        tally[QStringLiteral("(file written)")] += expected.stored ? 1 : 0;
        tally[QStringLiteral("(steps on an empty table)")] += model.count() == 0 ? 1 : 0;
        tally[QStringLiteral("(steps with a new record pending)")] += model.newPending() ? 1 : 0;
        tally[QStringLiteral("(steps with a value shown cut)")] +=
            model.shownCut(Field::Notes) || model.shownCut(Field::Artist) ? 1 : 0;
        history.push_back(QStringLiteral("#%1 %2").arg(step).arg(what));
        if (history.size() > 40) {
            history.pop_front();
        }
        // The file is read when the model says it changed, and on every 50th step besides, to
        // catch a write that should not have happened.
        const QStringList d = differences(model, expected, expected.stored || step % 50 == 0);
        if (!d.isEmpty()) {
            QStringList lines(history.begin(), history.end());
            ADD_FAILURE() << "seed " << seed << ", step " << step << " (" << what.toStdString()
                          << "); model at position " << model.position() << " of " << model.count()
                          << (model.newPending() ? ", new record pending" : "") << "\n"
                          << d.join('\n').toStdString() << "\nlast commands:\n"
                          << lines.join('\n').toStdString();
            // Stops at the first difference: with the two sides apart, later steps would only
            // repeat it.
            break;
        }
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("soak seed %llu: %llu steps in %.1f s%s, %lld rows at the end\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(step),
                seconds, step < stepBudget && !HasFailure() ? " (time budget ended it)" : "",
                static_cast<long long>(model.count()));
    std::fflush(stdout);
    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        std::printf("  %6d  %s\n", it.value(), qPrintable(it.key()));
    }
    std::fflush(stdout);
    RecordProperty("steps", std::to_string(step));
    // After a failure the model no longer describes the window, so the closing checks would tell
    // nothing.
    if (HasFailure()) {
        return;
    }
    // The close box stores what is pending, as the program's end does.
    services.clearLog();
    // A refused edit keeps the window open and the rows as they were, so the checks below hold for
    // both endings.
    const Outcome closing = model.closeWindow();
    window->close();
    QList<Box> boxes;
    for (const auto& b : services.boxes()) {
        boxes.append({b.prompt, b.style, b.title});
    }
    // The count is checked separately because it prints readably, while the comparison of whole
    // lists reports just true or false.
    EXPECT_EQ(boxes.size(), closing.boxes.size());
    EXPECT_TRUE(boxes == closing.boxes);
    EXPECT_EQ(reader->rows(), rowLines(model));
    // SQLite answers integrity_check with the single row ok when it finds no damage.
    EXPECT_EQ(reader->integrity(), "ok");
}

} // namespace
