#pragma once

#include <QString>

namespace cw {

// A catalogue another tool left in WAL mode gets a log and an index beside it as soon as it is
// read, and a connection that only reads leaves them there. Made before the catalogue is read,
// this notes whether they were there; restore(), once every connection of ours has closed,
// takes away the ones that came only of our reading, the way SQLite's last writer would: by
// opening the file once more to be written, reading its header and closing, which folds an
// empty log in (no byte of the catalogue changes) and removes both. Another program still
// holding them open keeps them.
class LogAsFound {
public:
    explicit LogAsFound(QString catalogue);
    void restore() const noexcept;

private:
    QString catalogue_;
    bool hadLog_ = false;
};

} // namespace cw
