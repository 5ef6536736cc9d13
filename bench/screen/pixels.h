#pragma once

#include "x_client.h"

namespace cw::bench::screen {

// The commonest colour: a text box's background.
std::uint32_t commonColour(const Image& image);
// Columns holding a pixel clearly unlike background: text spans many, a text caret one.
int inkColumns(const Image& image, std::uint32_t background);
// Columns where two images of the same place differ clearly; images of another size differ in
// every column.
int differingColumns(const Image& a, const Image& b);
// Pixels darker than a text's anti-aliased strokes' middle: black text shows many, gray or
// white areas, frames and shadows none.
int darkPixels(const Image& image);

} // namespace cw::bench::screen
