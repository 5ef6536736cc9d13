#pragma once

#include <QString>
#include <stdexcept>

namespace cw {

// A CSV import or export that cannot go on: the message names the file and says why, in words
// a user can act on. Nothing has been stored or written when it is thrown.
class TransferError : public std::runtime_error {
public:
    explicit TransferError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace cw
