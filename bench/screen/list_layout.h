#pragma once

#include "x_client.h"

namespace cw::bench::screen {

// Where the "Albums" window has its parts, found from its pixels once it has painted: the
// list's own scroll bar (its middle column, its ends, where its handle runs), the table's rows
// under the header and the count under the table. Window coordinates.
struct ListLayout {
    int scrollX = 0, scrollTop = 0, scrollBottom = 0;
    int grooveTop = 0, grooveBottom = 0; // the handle sits just above grooveTop at the start
    int headerTop = 0, headerBottom = 0;
    Rect rows;
    Rect count;
};

// Finds the layout in a read-back of the whole window; false while it has not painted (it
// shows the root or what was beneath it until then).
bool locateList(const Image& window, ListLayout& layout);

} // namespace cw::bench::screen
