#pragma once

#include <QByteArrayView>
#include <QString>

namespace cw {

// A file written beside its target under a private name and renamed over it only when whole
// and on disk, so a failure or a cancel leaves no half file and an old file of that name as it
// was. A target that is a link is replaced where the link points. Failures throw
// TransferError("Cannot write \"target\": why. Nothing was exported.") with the system's reason.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile(); // without commit(): the private file goes
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(QByteArrayView bytes);
    void commit();

    [[noreturn]] static void fail(const QString& target, const QString& why);

private:
    void discard() noexcept;

    QString target_;
    QString path_; // the target itself, a link resolved
    QString temp_;
    int fd_ = -1;
};

} // namespace cw
