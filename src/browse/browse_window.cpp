/*
 * Runs the album list's window: a filter box, a table with a scroll bar of its own, and a line
 * with the count and sort progress. Filter edits and header clicks become a ListQuery for the
 * AlbumListModel, whose progressed signal brings the count and progress up to date and whose
 * reset, insert and remove signals adjust the scroll range and the selection. The table views a
 * ListWindowModel over that model, while the selection keeps row numbers of the whole list. The
 * filter has two sources, the text in the box and a column filter set from outside, and the text
 * wins. Each time the window is activated it asks the model whether the catalogue has changed.
 */
#include "browse/browse_window.h"

#include "browse/album_list_model.h"
#include "browse/list_window_model.h"
#include "services/handler_guard.h"
#include "services/window_services.h"
#include "store/field_text.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

namespace cw {
namespace {

const QString kTitle = QStringLiteral("Albums");
// Saving and restoring share these two names; changing one loses the layout users have saved under
// it.
const QString kGeometryKey = QStringLiteral("AlbumList/geometry");
const QString kColumnsKey = QStringLiteral("AlbumList/columns");
// A copy beyond this many rows belongs in a file: the clipboard would hold hundreds of MB.
constexpr int kMostRowsCopied = 100'000;

QString number(std::int64_t n) {
    return QLocale().toString(qlonglong(n));
}

// A value's tabs and line breaks would split a spreadsheet's cells.
QString cellForCopy(QString text) {
    // Each such character becomes one space, so the length stays the same: a carriage return and
    // line feed together leave two spaces.
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

// What a list held to one field shows, for its count: "whose Media Type is “DAT”", "with Year
// Recorded 1990 to 1999", "with no Label".
QString columnFilterText(const ListFilter& f) {
    const QString field = fieldCaption(f.field);
    if (f.low.isNull()) {
        return QStringLiteral("with no %1").arg(field);
    }
    // A range of one value reads as that value: 1990 to 1990 falls through to the "whose" wording.
    // Passing all the texts to one arg() call fills the marks in a single pass, so a "%1" inside a
    // value is not taken for a mark.
    if (f.high.isValid() && f.high != f.low) {
        return QStringLiteral("with %1 %2 to %3").arg(field, f.low.toString(), f.high.toString());
    }
    return QStringLiteral("whose %1 is \u201c%2\u201d").arg(field, f.low.toString());
}

} // namespace

BrowseWindow::BrowseWindow(WindowServices& services, QString cataloguePath, SideReading reading,
                           std::optional<Keyset> keys, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services) {
    setObjectName(QStringLiteral("frmBrowse"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    // Made before the controls, because buildControls() wraps the model and connects to it. Its
    // constructor throws when the catalogue cannot be read, and then there is no window. What it
    // signals before the connection below goes unheard, hence the direct call to updateStatus() at
    // the end.
    model_ = new AlbumListModel(std::move(cataloguePath), reading, std::move(keys), this);
    buildControls();
    restoreSettings();
    connect(model_, &AlbumListModel::progressed, this, &BrowseWindow::updateStatus);
    updateStatus();
}

BrowseWindow::~BrowseWindow() {
    // The main window deletes the list when the program ends, without a close.
    try {
        // The child widgets are still alive here, since QWidget's destructor deletes them after
        // this body, so the header can still give its state. An exception leaving a destructor
        // would end the program, so a failed save is dropped.
        saveSettings();
    } catch (...) {
    }
}

void BrowseWindow::buildControls() {
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("txtFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter by artist, title or label (Ctrl+F)"));
    filter_->setAccessibleName(QStringLiteral("Quick filter"));
    filter_->setAccessibleDescription(
        QStringLiteral("Shows the albums whose artist, title or label contains this text"));
    filter_->setClearButtonEnabled(true);
    filter_->installEventFilter(this);
    wholeField_ = new QCheckBox(QStringLiteral("&Whole field"), this);
    wholeField_->setObjectName(QStringLiteral("chkWholeField"));
    wholeField_->setAccessibleName(QStringLiteral("Whole field"));
    wholeField_->setAccessibleDescription(
        QStringLiteral("Match the whole artist, title or label, as Find does"));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(filter_);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tblAlbums"));
    table_->setAccessibleName(QStringLiteral("Albums"));
    window_ = new ListWindowModel(*model_, this);
    table_->setModel(window_);
    // The table scrolls a window of the list; the list's own bar moves the window.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->viewport()->installEventFilter(this);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("vsbAlbums"));
    scroll_->setAccessibleName(QStringLiteral("Albums scroll bar"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAlternatingRowColors(true);
    // Every row one height, asked of nobody: a drag to any place of millions paints at once.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 puts the arrow on no column, which matches the key order the model starts in.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->installEventFilter(this);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lblCount"));
    count_->setAccessibleName(QStringLiteral("Albums shown"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgSort"));
    progress_->setAccessibleName(QStringLiteral("Sorting"));
    // The same thousandths that orderProgress() returns.
    progress_->setRange(0, 1000);
    progress_->setMaximumWidth(200);
    progress_->hide();
    export_ = new QPushButton(QStringLiteral("&Export These Albums…"), this);
    export_->setObjectName(QStringLiteral("cmdExport"));
    export_->setAccessibleName(QStringLiteral("Export These Albums"));

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_, 1);
    top->addWidget(wholeField_);
    auto* foot = new QHBoxLayout;
    foot->addWidget(count_, 1);
    foot->addWidget(progress_);
    foot->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(table_, 1);
    middle->addWidget(scroll_);
    layout->addLayout(middle, 1);
    layout->addLayout(foot);

    // Text and check box both lead to applyFilter(), which reads the two controls afresh, so it
    // does not matter which one changed.
    connect(filter_, &QLineEdit::textChanged, this, [this] { guarded([this] { applyFilter(); }); });
    connect(wholeField_, &QCheckBox::toggled, this, [this] { guarded([this] { applyFilter(); }); });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        guarded([this, section] {
            const ListQuery& q = model_->query();
            // The first click on a column sorts it ascending, a second descending, a third
            // ascending again; a click on another column starts at ascending. q refers to the
            // model's live query, so the order is worked out before sort() changes it.
            const bool same = q.sortColumn && kListColumns[size_t(section)] == *q.sortColumn;
            const Qt::SortOrder order =
                same && !q.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
            // The header turns its arrow by itself on a click; setting it here keeps it in step
            // with the order asked for.
            table_->horizontalHeader()->setSortIndicator(section, order);
            model_->sort(section, order);
        });
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int top) { showFrom(top); });
    connect(window_, &ListWindowModel::windowMoved, this, [this] { applySelection(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the same row numbers can mean other albums, so the selection cannot be
        // carried over. Rows inserted or removed come and go at the end of the list and leave the
        // numbers before them valid.
        selection_.clear();
        updateScrollRange();
        scroll_->setValue(0);
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { updateScrollRange(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        // Cut to the new length before it is applied again, or it would still name rows past the
        // end.
        selection_.limitTo(model_->rowCount());
        updateScrollRange();
        applySelection();
    });
    connect(export_, &QPushButton::clicked, this, [this] { guarded([this] { exportShown(); }); });

    auto* find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    // Copy answers only while the table itself has the focus, which leaves Ctrl+C in the filter
    // box to copy the box's own text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { guarded([this] { copySelection(); }); });
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] {
        guarded([this] {
            if (helpCommand_) {
                helpCommand_();
            }
        });
    });
    addAction(find);
    addAction(help);
    resize(1180, 520); // every column at its first width
}

void BrowseWindow::guarded(const std::function<void()>& handler) {
    runGuarded(services_, handler, kTitle);
}

void BrowseWindow::applyFilter() {
    // Starting from the model's current query keeps the sort column and direction while the filter
    // is replaced.
    ListQuery q = model_->query();
    const QString term = filter_->text();
    if (!term.isEmpty()) {
        // Typed text drops the column filter for good: with the list held to one label, typing a
        // word and then clearing the box shows every album, not that label again.
        columnFilter_ = {};
        q.filter.kind =
            wholeField_->isChecked() ? ListFilter::Kind::Whole : ListFilter::Kind::Contains;
        q.filter.term = term;
    } else if (!columnFilter_.isAll()) {
        q.filter = columnFilter_;
    } else {
        q.filter = {};
    }
    // Ticking the check box with an empty box builds the query already shown, and setQuery()
    // returns without a new read unless the last one failed.
    model_->setQuery(q);
}

// Lets go of a column filter. True only when there was one and the box was empty; false tells the
// caller that nothing was changed.
bool BrowseWindow::showAllAlbums() {
    if (columnFilter_.isAll() || !filter_->text().isEmpty()) {
        return false;
    }
    // Cleared first, since applyFilter() with an empty box would otherwise put the same column
    // filter back.
    columnFilter_ = {};
    applyFilter();
    return true;
}

// Holds the list to one field: a null low means albums without a value there, an invalid high
// means low alone, and both together mean a range. The sort in force is kept.
void BrowseWindow::showFiltered(Field field, const QVariant& low, const QVariant& high) {
    ListFilter f;
    f.kind = ListFilter::Kind::Column;
    f.field = field;
    f.low = low;
    f.high = high;
    // A year of Date Purchased (or years, low to high): its days, as the dates are stored.
    if (field == Field::DatePurchased && low.typeId() == QMetaType::Int) {
        // Years 1990 and 1999 become "1990-01-01" and "1999-12-31"; 1990 alone ends at
        // "1990-12-31". Years are padded to four digits so that the texts sort as the dates do. A
        // low that is not an int, such as a null, goes through unchanged.
        const int last = high.isValid() ? high.toInt() : low.toInt();
        f.low = QStringLiteral("%1-01-01").arg(low.toInt(), 4, 10, QLatin1Char('0'));
        f.high = QStringLiteral("%1-12-31").arg(last, 4, 10, QLatin1Char('0'));
    }
    {
        // Clearing the box would otherwise signal applyFilter(), which would start a read with the
        // old column filter, or with none, just before the right one.
        const QSignalBlocker block(filter_);
        filter_->clear();
    }
    // Remembered here as well as in the query, so that a later applyFilter() with an empty box
    // keeps it.
    columnFilter_ = f;
    ListQuery q = model_->query();
    q.filter = f;
    model_->setQuery(q);
    show();
    raise();
    activateWindow();
}

// Writes the count line and sets the progress bar from the model's present state alone, so it can
// run at any time and as often as the model signals. A read error takes the place of the count.
void BrowseWindow::updateStatus() {
    const std::int64_t total = model_->totalAlbums();
    const ListQuery& q = model_->query();
    // True only with a sort column set, which is what makes reading *q.sortColumn below valid.
    const bool sorting = !q.inKeyOrder() && model_->isReading();
    QString text;
    if (!model_->readError().isEmpty()) {
        text = model_->readError();
    } else if (q.filter.isAll()) {
        text = sorting ? QStringLiteral("Sorting %1 albums by %2\u2026")
                             .arg(number(total), fieldCaption(*q.sortColumn))
                       : QStringLiteral("%1 albums").arg(number(total));
    } else {
        text = QStringLiteral("%1 of %2 albums").arg(number(model_->matchesFound()), number(total));
        if (q.filter.kind == ListFilter::Kind::Column) {
            // Nothing else on screen says what the list is held to, nor how to let it go.
            text += QStringLiteral(" %1 (Esc shows all)").arg(columnFilterText(q.filter));
        }
        if (model_->isReading()) {
            text += sorting
                        ? QStringLiteral(", sorting by %1\u2026").arg(fieldCaption(*q.sortColumn))
                        : QStringLiteral(" (searching\u2026)");
        }
    }
    count_->setText(text);
    progress_->setVisible(sorting);
    if (sorting) {
        const int p = model_->orderProgress();
        if (p < 0) {
            // An empty range makes the bar show activity without a share. A filtered sort stays
            // this way to its end, as its length is not known before.
            progress_->setRange(0, 0); // still sorting: no rows out yet
        } else {
            // The range is set again each time, because an earlier call may have left it empty.
            progress_->setRange(0, 1000);
            progress_->setValue(p);
        }
    }
}

void BrowseWindow::chooseCurrent() {
    const int row = selection_.current();
    if (row < 0) {
        return;
    }
    // The selection holds a row, not an album, so the key is looked up at the moment of choosing.
    const std::optional<std::int64_t> key = model_->keyAt(row);
    if (!key) {
        services_.beep(); // its place in the order is still being read
        return;
    }
    emit albumChosen(*key);
}

// Copies the selected rows as tab-separated lines under a line of captions. Exactly 100,000 rows
// are still copied, one more is refused. A row whose place in the order is still pending comes out
// as empty cells.
void BrowseWindow::copySelection() {
    if (selection_.empty()) {
        return;
    }
    if (selection_.count() > kMostRowsCopied) {
        services_.messageBox(QStringLiteral("%1 albums are too many to copy; use Export These "
                                            "Albums to write them to a file.")
                                 .arg(number(selection_.count())),
                             MsgExclamation, kTitle);
        return;
    }
    QString text;
    for (int c = 0; c < kListColumnCount; ++c) {
        text += (c ? QStringLiteral("\t") : QString()) +
                model_->headerData(c, Qt::Horizontal).toString();
    }
    text += QLatin1Char('\n');
    for (const auto& [first, last] : selection_.ranges()) {
        // Both ends of a range belong to it: 3 to 5 copies three rows. Going upwards lets
        // neighbouring rows share one cached page instead of a read each.
        for (int row = first; row <= last; ++row) {
            const auto cells = model_->rowTexts(row);
            for (int c = 0; c < kListColumnCount; ++c) {
                text += (c ? QStringLiteral("\t") : QString()) + cellForCopy(cells[size_t(c)]);
            }
            text += QLatin1Char('\n');
        }
    }
    // The clipboard is touched only once the text is whole; rowTexts() can throw on a failed read,
    // and the old contents then stay.
    services_.clipboardClear();
    services_.clipboardSetText(text);
}

void BrowseWindow::exportShown() {
    if (!exportCommand_) {
        return;
    }
    // While a read goes on, the row count can still grow and sorted rows may have no key yet, so
    // an export now would be partial.
    if (model_->isReading()) {
        services_.messageBox(QStringLiteral("The list is still being read. Export its albums "
                                            "when the count is complete."),
                             MsgExclamation, kTitle);
        return;
    }
    const std::int64_t count = model_->rowCount();
    std::int64_t row = 0;
    // The command pulls keys one at a time, in the order shown, until it gets false. The function
    // it is given refers to the local row, so it must not be called after the command returns.
    exportCommand_(
        [this, &row, count](std::int64_t& key) {
            while (row < count) {
                // The row moves on before the key is tested, so a row without a key is passed
                // over, not asked for again. The command may thus receive fewer keys than count.
                const auto k = model_->keyAt(int(row++));
                if (k) {
                    key = *k;
                    return true;
                }
            }
            return false;
        },
        count);
}

void BrowseWindow::catalogueMayHaveChanged() {
    guarded([this] {
        // Taken before the refresh, because a read again can reset the model, and the reset
        // handler empties the selection and scrolls to the top.
        const int top = scroll_->value();
        const int current = selection_.current();
        // The current row's album, to find again after the read (a plain pair, not an
        // optional: gcc's -O2 takes a copied optional's payload for unset).
        std::int64_t key = 0;
        bool hadKey = false;
        if (current >= 0) {
            if (const std::optional<std::int64_t> k = model_->keyAt(current)) {
                key = *k;
                hadKey = true;
            }
        }
        // False means no other connection has committed since the last look; the list, its place
        // and its selection are then left alone.
        if (!model_->refreshIfChanged()) {
            return;
        }
        // The list may be shorter now, so the old place is held to the new maximum. The bar
        // signals only a changed value, so showFrom() is also called directly for the case where
        // it stayed the same.
        scroll_->setValue(std::min(top, scroll_->maximum()));
        showFrom(scroll_->value());
        if (hadKey) {
            // In a sorted list rowOf() searches only the first screenful, which the new read has
            // just emptied, so it gives -1 there. keyAt() still answers from the order kept on
            // show, and the old row is right if it holds the same key.
            int row = model_->rowOf(key);
            const std::optional<std::int64_t> now = model_->keyAt(current);
            if (row < 0 && now.has_value() && *now == key) {
                row = current; // a sorted order shown until its new one is read
            }
            if (row >= 0) {
                setCurrentRow(row);
            }
        }
    });
}

bool BrowseWindow::event(QEvent* e) {
    // Edits made elsewhere show up when the user comes back to this window. With nothing changed,
    // the cost is one look at the data version.
    if (e->type() == QEvent::WindowActivate) {
        catalogueMayHaveChanged();
    }
    return QWidget::event(e);
}

void BrowseWindow::closeEvent(QCloseEvent* e) {
    saveSettings();
    e->accept();
}

// Needs the controls built and the model set, since the header's saved state applies to sections
// that exist. With no saved geometry, the size given in buildControls() stands.
void BrowseWindow::restoreSettings() {
    const QSettings settings;
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    }
    const QByteArray columns = settings.value(kColumnsKey).toByteArray();
    if (columns.isEmpty()) {
        setDefaultColumnWidths();
    } else {
        // The saved state includes the sort arrow, which would otherwise point at a column while
        // the list is in key order.
        table_->horizontalHeader()->restoreState(columns);
        // The sort is not kept: a sort of millions is the user's to ask for.
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

// Until the user sets them: room for what each column typically holds, so the names that are
// searched for are read whole, and a number or a date is not given the width of a name.
void BrowseWindow::setDefaultColumnWidths() {
    const QFontMetrics metrics = table_->fontMetrics();
    QHeaderView* header = table_->horizontalHeader();
    for (int c = 0; c < kListColumnCount; ++c) {
        // The width for each column not named in the switch.
        int letters = 12;
        switch (kListColumns[size_t(c)]) {
        case Field::Artist:
        case Field::Title:
            letters = 24;
            break;
        case Field::Label:
            letters = 18;
            break;
        case Field::MusicType:
            letters = 15;
            break;
        case Field::Value:
            letters = 9;
            break;
        default:
            break;
        }
        // The caption with two text heights of room is the least width. With letters averaging 7
        // pixels and a text height of 16, Artist gets 24 * 7 = 168; Value would get 63, but a 35
        // pixel caption raises it to 35 + 32 = 67.
        const int caption = header->fontMetrics().horizontalAdvance(
            model_->headerData(c, Qt::Horizontal).toString());
        header->resizeSection(
            c, std::max(metrics.averageCharWidth() * letters, caption + 2 * metrics.height()));
    }
}

// Runs on close and again from the destructor; both write the same two keys, so the later state
// stands.
void BrowseWindow::saveSettings() const {
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kColumnsKey, table_->horizontalHeader()->saveState());
}

} // namespace cw
