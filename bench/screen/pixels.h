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
// Dark pixels with white paper close on both sides in their row: the strokes of text printed
// on a page. A window not yet painted (the black root shows through) has none, nor has the
// edge between a black part and a painted one.
int inkOnPaper(const Image& image);

} // namespace cw::bench::screen
