#include "browse/album_list_model.h"

#include "store/catalogue_file.h"
#include "store/field_text.h"
#include "store/general_collation.h"
#include "store/keyset_loader.h"
#include "store/record_sql.h"
#include "store/record_values.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

namespace cw {
namespace {

// Often enough that a first screenful shows as soon as it is read.
constexpr int kPollMilliseconds = 10;
const QString kPendingText = QStringLiteral("…");

Database openForList(const QString& path) {
    Database db = openCatalogueForReading(path);
    registerGeneralCollation(db);
    registerKeyCollector(db);
    return db;
}

} // namespace

struct AlbumListModel::KeyCheck {
    std::mutex mutex;
    std::optional<Keyset> keys;
    bool failed = false;
    std::atomic<bool> done{false};
    std::thread thread;

    KeyCheck(const QString& path, SideReading reading) {
        thread = std::thread([this, path, reading] {
            try {
                Database db = openForList(path);
                Keyset loaded = loadKeyset(db, reading).keys;
                const std::lock_guard lock(mutex);
                keys = std::move(loaded);
            } catch (...) {
                failed = true; // the keys given stay; the next change reads them again
            }
            done = true;
        });
    }
    ~KeyCheck() { thread.join(); }
};

AlbumListModel::AlbumListModel(QString cataloguePath, SideReading reading,
                               std::optional<Keyset> keys, QObject* parent)
    : QAbstractTableModel(parent), path_(std::move(cataloguePath)), reading_(reading),
      db_(openForList(path_)), rowById_(db_.prepare(selectRowSql())),
      rowsByRange_(db_.prepare(listRowsInRangeSql())) {
    dataVersion_ = db_.dataVersion();
    if (keys) {
        keys_ = std::move(*keys);
        keyCheck_ = std::make_unique<KeyCheck>(path_, reading_);
    } else {
        keys_ = loadKeyset(db_, reading_).keys;
    }
    rows_ = keys_.size();
    pollTimer_.setInterval(kPollMilliseconds);
    if (keyCheck_) {
        pollTimer_.start();
    }
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        try {
            takeCheckedKeys();
            poll();
        } catch (const std::exception& e) {
            error_ = QString::fromUtf8(e.what());
            pollTimer_.stop();
            emit progressed();
        }
    });
}

void AlbumListModel::takeCheckedKeys() {
    if (!keyCheck_ || !keyCheck_->done) {
        return;
    }
    std::optional<Keyset> loaded;
    {
        const std::lock_guard lock(keyCheck_->mutex);
        loaded = std::move(keyCheck_->keys);
    }
    keyCheck_.reset();
    if (!loaded) {
        return;
    }
    // The list's own keys, from its own connection's state: what the rows are read from.
    const bool same =
        loaded->size() == keys_.size() && loaded->runCount() == keys_.runCount() &&
        (keys_.empty() || (loaded->front() == keys_.front() && loaded->back() == keys_.back()));
    // The data version stays the one read when the list opened: a commit since then moves it,
    // and the next look reads everything again.
    keys_ = std::move(*loaded);
    if (same) {
        return;
    }
    if (query_.inKeyOrder() && query_.filter.isAll()) {
        showKeys();
    } else {
        startJob();
    }
}

// Every album in key order: the keys alone are the rows, no job needed.
void AlbumListModel::showKeys() {
    beginResetModel();
    dropCache();
    rows_ = keys_.size();
    endResetModel();
    emit progressed();
}

AlbumListModel::~AlbumListModel() {
    if (job_) {
        job_->cancel();
    }
    for (auto& j : retiring_) {
        j->cancel();
    }
}

int AlbumListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return int(std::min<std::int64_t>(rows_, std::numeric_limits<int>::max()));
}

int AlbumListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumnCount;
}

QVariant AlbumListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= kListColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return fieldCaption(kListColumns[size_t(section)]);
}

QVariant AlbumListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    try {
        const Page& p = page(index.row() / kPageRows);
        const int at = index.row() % kPageRows;
        if (at >= p.rows) {
            return index.column() == 0 && role == Qt::DisplayRole ? QVariant(kPendingText)
                                                                  : QVariant();
        }
        return p.cells[size_t(at)][size_t(index.column())];
    } catch (const std::exception&) {
        // A read that fails shows nothing here; the window says why when it next looks.
        return {};
    }
}

std::array<QString, kListColumnCount> AlbumListModel::rowTexts(int row) const {
    const Page& p = page(row / kPageRows);
    const int at = row % kPageRows;
    return at < p.rows ? p.cells[size_t(at)] : std::array<QString, kListColumnCount>{};
}

void AlbumListModel::sort(int column, Qt::SortOrder order) {
    ListQuery q = query_;
    if (column < 0 || column >= kListColumnCount) {
        q.sortColumn.reset();
        q.descending = false;
    } else {
        q.sortColumn = kListColumns[size_t(column)];
        q.descending = order == Qt::DescendingOrder;
    }
    setQuery(q);
}

void AlbumListModel::setQuery(const ListQuery& query) {
    if (query == query_ && error_.isEmpty()) {
        return;
    }
    query_ = query;
    shownOrder_.reset();
    startJob();
}

std::int64_t AlbumListModel::shownRows() const {
    if (shownOrder_) {
        return shownOrderRows_;
    }
    if (query_.inKeyOrder()) {
        return query_.filter.isAll() ? keys_.size() : matchRows_;
    }
    if (query_.filter.isAll() && !complete_) {
        return keys_.size();
    }
    return std::max<std::int64_t>(std::int64_t(top_.size()), orderRows_);
}

void AlbumListModel::startJob() {
    if (job_) {
        job_->cancel();
        retiring_.push_back(std::move(job_));
    }
    beginResetModel();
    dropCache();
    error_.clear();
    matchRanges_.clear();
    rangeStarts_.clear();
    matchRows_ = 0;
    top_.clear();
    orderRows_ = 0;
    complete_ = query_.inKeyOrder() && query_.filter.isAll();
    if (!complete_) {
        // While a complete order is shown, the new read first asks whether it still holds.
        std::optional<std::uint64_t> sameAs;
        if (shownOrder_ && shownOrder_->orderComplete()) {
            sameAs = shownOrder_->content();
        }
        job_ = std::make_unique<AlbumListJob>(path_, keys_, query_, reading_, kTopRows, sameAs);
    }
    rows_ = shownRows();
    endResetModel();
    pollTimer_.start();
    emit progressed();
}

void AlbumListModel::showJobsOrderAfresh() {
    top_ = job_->top();
    dropCache();
    if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(int(rows_ - 1), kListColumnCount - 1));
    }
}

void AlbumListModel::poll() {
    std::erase_if(retiring_, [](const auto& j) { return j->finished(); });
    if (!job_ || (complete_ && job_->finished())) {
        // A finished job stays: a sorted order's keys live in it.
        if (retiring_.empty() && !keyCheck_) {
            pollTimer_.stop();
        }
        return;
    }
    if (query_.inKeyOrder()) {
        const std::size_t had = matchRanges_.size();
        complete_ = job_->takeRanges(matchRanges_);
        for (std::size_t i = had; i < matchRanges_.size(); ++i) {
            rangeStarts_.push_back(matchRows_);
            matchRows_ += matchRanges_[i].size();
        }
    } else if (shownOrder_ && job_->sameOrder()) {
        // Nothing moved: the order shown is the order, its rows read afresh.
        retiring_.push_back(std::move(job_));
        job_ = std::move(shownOrder_);
        orderRows_ = shownOrderRows_;
        complete_ = true;
        showJobsOrderAfresh();
    } else if (shownOrder_) {
        orderRows_ = job_->orderReady();
        complete_ = job_->orderComplete() || job_->finished();
        ordersSorted_ += job_->orderComplete() ? 1 : 0;
        if (complete_) {
            if (!job_->orderComplete()) {
                error_ = job_->error();
            }
            // The new order replaces the one shown, row for row: no reset, so the place and
            // the selection stay.
            shownOrder_.reset();
            showJobsOrderAfresh();
        }
    } else {
        if (top_.empty() && job_->topReady()) {
            top_ = job_->top();
            dropCache();
            // The first screenful's rows are known now: the view, which painted them pending,
            // is to read them, not wait for the whole order's first keys seconds later.
            const std::int64_t known = std::min<std::int64_t>(std::int64_t(top_.size()), rows_);
            if (known > 0) {
                emit dataChanged(index(0, 0), index(int(known - 1), kListColumnCount - 1));
            }
        }
        const std::int64_t had = orderRows_;
        orderRows_ = job_->orderReady();
        complete_ = job_->orderComplete();
        ordersSorted_ += complete_ ? 1 : 0;
        if (orderRows_ > had) {
            // Rows that were pending are known now: drop their pages so they are read.
            dropCache();
            if (had < rows_) {
                emit dataChanged(index(int(had), 0),
                                 index(int(std::min(orderRows_, rows_) - 1), kListColumnCount - 1));
            }
        }
    }
    if (job_->finished() && !complete_) {
        error_ = job_->error();
        if (error_.isEmpty()) {
            // Finished without a complete answer: its last ranges are taken next time.
            error_.clear();
        } else {
            complete_ = true;
        }
    }
    publishRows(shownRows());
    emit progressed();
}

void AlbumListModel::publishRows(std::int64_t rows) {
    if (rows > rows_) {
        beginInsertRows({}, int(rows_), int(rows - 1));
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, int(rows), int(rows_ - 1));
        rows_ = rows;
        dropCache();
        endRemoveRows();
    }
}

std::int64_t AlbumListModel::matchesFound() const {
    if (query_.filter.isAll()) {
        return keys_.size();
    }
    if (shownOrder_) {
        return shownOrderRows_;
    }
    if (job_ && !query_.inKeyOrder() && !complete_) {
        // A sort publishes its count in steps; the rows already placed are found too.
        return std::max(job_->found(), shownRows());
    }
    if (job_) {
        return job_->found();
    }
    return query_.inKeyOrder() ? matchRows_ : orderRows_;
}

int AlbumListModel::orderProgress() const {
    if (query_.inKeyOrder() || complete_) {
        return 1000;
    }
    // A filtered order's length is known only at its end: no share of it can be said.
    if (orderRows_ == 0 || !query_.filter.isAll()) {
        return -1;
    }
    const std::int64_t total = keys_.size();
    return total <= 0 ? 1000 : int(std::min<std::int64_t>(1000, orderRows_ * 1000 / total));
}

bool AlbumListModel::keysOf(std::int64_t first, std::int64_t count,
                            std::vector<std::int64_t>& out) const {
    out.clear();
    if (query_.inKeyOrder() && query_.filter.isAll()) {
        for (std::int64_t r = first; r < first + count; ++r) {
            out.push_back(keys_.at(r));
        }
        return true;
    }
    if (query_.inKeyOrder()) {
        auto it = std::upper_bound(rangeStarts_.begin(), rangeStarts_.end(), first);
        std::size_t range = std::size_t(it - rangeStarts_.begin()) - 1;
        for (std::int64_t r = first; r < first + count; ++r) {
            while (r - rangeStarts_[range] >= matchRanges_[range].size()) {
                ++range;
            }
            out.push_back(matchRanges_[range].at(r - rangeStarts_[range]));
        }
        return true;
    }
    if (shownOrder_) {
        if (first + count > shownOrderRows_) {
            return false;
        }
        out.resize(size_t(count));
        shownOrder_->readOrder(first, count, out.data());
        return true;
    }
    if (first + count <= orderRows_ && job_) {
        out.resize(size_t(count));
        job_->readOrder(first, count, out.data());
        return true;
    }
    if (first + count <= std::int64_t(top_.size())) {
        out.assign(top_.begin() + first, top_.begin() + first + count);
        return true;
    }
    return false;
}

std::optional<std::int64_t> AlbumListModel::keyAt(int row) const {
    std::vector<std::int64_t> k;
    if (row < 0 || row >= rows_ || !keysOf(row, 1, k)) {
        return std::nullopt;
    }
    return k.front();
}

int AlbumListModel::rowOf(std::int64_t key) const {
    if (query_.inKeyOrder() && query_.filter.isAll()) {
        return int(keys_.find(key));
    }
    if (query_.inKeyOrder()) {
        for (std::size_t i = 0; i < matchRanges_.size(); ++i) {
            const std::int64_t at = matchRanges_[i].find(key);
            if (at >= 0) {
                return int(rangeStarts_[i] + at);
            }
        }
        return -1;
    }
    for (std::size_t i = 0; i < top_.size(); ++i) {
        if (top_[i] == key) {
            return int(i);
        }
    }
    return -1;
}

bool AlbumListModel::refreshIfChanged() {
    const std::int64_t version = db_.dataVersion();
    if (version == dataVersion_) {
        return false;
    }
    reload();
    return true;
}

void AlbumListModel::reload() {
    keyCheck_.reset(); // what it reads is older than what is read here
    dataVersion_ = db_.dataVersion();
    keys_ = loadKeyset(db_, reading_).keys;
    if (query_.inKeyOrder() && query_.filter.isAll()) {
        showKeys();
        return;
    }
    if (!query_.inKeyOrder() && job_ && complete_ && error_.isEmpty()) {
        shownOrder_ = std::move(job_);
        shownOrderRows_ = orderRows_;
    } else if (query_.inKeyOrder() || !error_.isEmpty()) {
        shownOrder_.reset();
    } // else an edit during a re-sort: the order shown stays until the newest one is read
    startJob();
}

} // namespace cw
