// The album list's rows, read a page at a time by key into a small cache.
#include "browse/album_list_model.h"

#include "store/record_values.h"

#include <algorithm>

namespace cw {
namespace {

// A read transaction for a page, so its rows come from one committed state.
class PageRead {
public:
    // When a transaction is already open its opener ends it, so own_ records whether this object
    // began one.
    explicit PageRead(Database& db) : db_(db), own_(!db.inTransaction()) {
        if (own_) {
            db_.beginRead();
        }
    }
    ~PageRead() {
        if (own_) {
            db_.endRead();
        }
    }
    PageRead(const PageRead&) = delete;
    PageRead& operator=(const PageRead&) = delete;

private:
    Database& db_;
    bool own_;
};

void fillRow(const Statement& s, std::array<QString, kListColumnCount>& cells) {
    for (int c = 0; c < kListColumnCount; ++c) {
        const Field f = kListColumns[size_t(c)];
        cells[size_t(c)] = listCellText(f, columnValue(s, fieldIndex(f)));
    }
}

} // namespace

// A page whose rows are still pending is filed under a negative number, page 3 as -4, and kept out
// of pageIndex_, so the next call reads it again; its eviction then erases nothing from the index.
// The reference returned holds until its page is evicted or dropCache() runs.
const AlbumListModel::Page& AlbumListModel::page(int index) const {
    auto it = pageIndex_.find(index);
    if (it != pageIndex_.end()) {
        pages_.splice(pages_.begin(), pages_, it->second);
        return it->second->second;
    }
    Page p;
    readPage(index, p);
    const bool whole =
        p.rows == int(std::min<std::int64_t>(kPageRows, rows_ - std::int64_t(index) * kPageRows));
    if (pages_.size() >= kCachedPages) {
        pageIndex_.erase(pages_.back().first);
        pages_.pop_back();
    }
    pages_.emplace_front(whole ? index : -1 - index, std::move(p));
    if (whole) {
        pageIndex_[index] = pages_.begin();
    }
    return pages_.front().second;
}

void AlbumListModel::readPage(int index, Page& out) const {
    const std::int64_t first = std::int64_t(index) * kPageRows;
    const std::int64_t count = std::min<std::int64_t>(kPageRows, rows_ - first);
    out.rows = 0;
    if (count <= 0) {
        return;
    }
    std::vector<std::int64_t> keys;
    if (!keysOf(first, count, keys)) {
        return;
    }
    auto& self = const_cast<AlbumListModel&>(*this);
    const PageRead read(self.db_);
    if (query_.inKeyOrder() && query_.filter.isAll()) {
        // One range read: the page's keys are consecutive in the keyset.
        Statement& s = self.rowsByRange_;
        ResetOnExit use(s);
        s.bind(2, keys.front()).bind(3, keys.back());
        std::size_t at = 0;
        while (s.step() && at < keys.size()) {
            const std::int64_t key = s.columnInt64(0);
            // Both sides ascend by key, so one pass pairs them. With keys 5, 7, 9 and rows 5, 6,
            // 9, row 6 has no slot and is skipped, and slot 1 stays empty.
            while (at < keys.size() && keys[at] < key) {
                ++at; // deleted meanwhile: left empty until the list reads again
            }
            if (at < keys.size() && keys[at] == key) {
                fillRow(s, out.cells[at]);
                ++at;
            }
        }
    } else {
        Statement& s = self.rowById_;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ResetOnExit use(s);
            s.bind(1, keys[i]);
            if (s.step()) {
                fillRow(s, out.cells[i]);
            }
        }
    }
    // Deleted rows count too, which lets page() see the page as whole and cache it.
    out.rows = int(count);
}

void AlbumListModel::dropCache() {
    // The index holds iterators into pages_, so the two are emptied together.
    pageIndex_.clear();
    pages_.clear();
}

} // namespace cw
