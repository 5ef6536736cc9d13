/*
 * Maps a picture number to a resource path through a fixed table, then the path to an icon;
 * picture leaves the range check to resourcePath and turns its empty answer into a null icon.
 */
#include "main_window/image_list.h"

#include "services/window_icon.h"

#include <array>

namespace cw {
namespace {

// Indexed by picture number minus one. Number 12 is the same picture as number 2.
constexpr std::array<const char*, ImageList::kCount> kPictureFiles = {
    "01-waste-bin.svg",   "02-two-pages.svg",     "03-binoculars.svg",   "04-printer.svg",
    "05-arrow-right.svg", "06-arrow-left.svg",    "07-first-record.svg", "08-last-record.svg",
    "09-square-x.svg",    "10-blank-page.svg",    "11-clipboard.svg",    "02-two-pages.svg",
    "13-scissors.svg",    "14-question-mark.svg",
};

} // namespace

QString ImageList::resourcePath(int number) const {
    if (number < 1 || number > kCount) {
        return {};
    }
    // The check above keeps the index inside the table: 1 reads entry 0 and 14 reads entry 13.
    return QStringLiteral(":/icons/pictures/") +
           QLatin1String(kPictureFiles.at(size_t(number - 1)));
}

QIcon ImageList::picture(int number) const {
    const QString path = resourcePath(number);
    return path.isEmpty() ? QIcon() : resourceIcon(path);
}

const ImageList& ImageList1() {
    static constexpr ImageList list;
    return list;
}

} // namespace cw
