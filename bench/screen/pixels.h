#pragma once

#include "x_client.h"

#include <string>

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
// The rightmost column holding a pixel unlike background; -1 when none does: where a line of
// text ends.
int lastInkColumn(const Image& image, std::uint32_t background);
// Pixels dark enough to be a text's strokes: a table's grid lines and its light rows have
// none.
int darkPixels(const Image& image);
// Pixels of a clear colour (not gray): a chart's bars and lines among a window's grays.
int colouredPixels(const Image& image);
// The image as a binary PPM file, to look at what the driver saw; false when it cannot.
bool writePpm(const Image& image, const std::string& path);
// With CW_BENCH_SCREEN_DUMP=DIR, the image goes there as NAME.ppm: what a figure ended on.
void dumpForLooking(const std::string& name, const Image& image);

} // namespace cw::bench::screen
