#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cw {

// A file written beside its target and put in its place only when whole and on disk, so a
// failure, a cancel or a kill leaves no half file and an old file of that name as it was. It is
// written unnamed (O_TMPFILE) where the file system allows, and given a name only to be renamed
// over the target; elsewhere under a private ".part" name, locked while written, so the copies
// a killed export left are known and removed by the next export to that target. A target that
// is a link is replaced where the link points; one the user may not write is refused, as cp
// would refuse it. Failures throw TransferError("Cannot write \"target\": why. Nothing was
// exported.") with the system's reason.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile(); // without commit(): the unfinished file goes
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(QByteArrayView bytes);
    void commit();

    [[noreturn]] static void fail(const QString& target, const QString& why);

private:
    void openUnnamed(unsigned mode);
    void openNamed(unsigned mode);
    // Gives the unnamed file a private name beside the target.
    void linkUnnamed();
    void discard() noexcept;
    [[noreturn]] void failWith(int err);

    QString target_;
    QByteArray path_;   // the target itself, a link resolved
    QByteArray folder_; // the folder it is written in
    QByteArray part_;   // the private name, once there is one
    int fd_ = -1;
};

} // namespace cw
