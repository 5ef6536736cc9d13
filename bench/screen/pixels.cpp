/*
 * Turns images into counts and positions that a driver can test against thresholds, and writes
 * images out for a person to look at. One group of functions measures colour distance, from a
 * background or from a second image, and counts columns, so that a thin upright line weighs little
 * however tall it is. The other judges single pixels by their brightness or by the spread of their
 * channels. Nothing is kept between calls, so they can be used in any order.
 */
#include "pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace cw::bench::screen {
namespace {

// Sum of the three channels' differences above which two pixels are unlike: well above what
// anti-aliasing of one colour against itself gives, well below any glyph stroke.
constexpr int kUnlike = 96;

// Ranges from 0 to 765 and leaves out the top byte. Grays 32 apart give 96, which is not yet
// unlike; 33 apart give 99, which is.
int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
    return d;
}

// Below this a pixel is a text's stroke; above kPaper it is white paper.
constexpr int kDark = 80;
constexpr int kPaper = 200;

// The weights add up to 1000, so the result stays within 0 to 255. Strong colours can be dark too:
// pure red gives 76 and pure blue 29, both under kDark, while pure green gives 149.
int luminance(std::uint32_t p) {
    return (299 * int((p >> 16) & 0xFF) + 587 * int((p >> 8) & 0xFF) + 114 * int(p & 0xFF)) / 1000;
}

} // namespace

// Found in one pass; in a tie, the colour that reached the highest count first wins. An empty
// image gives 0, which is black.
std::uint32_t commonColour(const Image& image) {
    std::unordered_map<std::uint32_t, int> counts;
    std::uint32_t best = 0;
    int most = 0;
    for (const std::uint32_t p : image.pixels) {
        if (const int n = ++counts[p]; n > most) {
            most = n;
            best = p;
        }
    }
    return best;
}

int inkColumns(const Image& image, std::uint32_t background) {
    int columns = 0;
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            if (distance(image.at(x, y), background) > kUnlike) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// For unequal sizes the larger width is returned, so a 600-wide image against an empty one gives
// 600 and passes as a change.
int differingColumns(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::max(a.width, b.width);
    }
    int columns = 0;
    for (int x = 0; x < a.width; ++x) {
        for (int y = 0; y < a.height; ++y) {
            if (distance(a.at(x, y), b.at(x, y)) > kUnlike) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Scans from the right and stops at the first hit, so the result is a column of the image, counted
// from 0.
int lastInkColumn(const Image& image, std::uint32_t background) {
    for (int x = image.width - 1; x >= 0; --x) {
        for (int y = 0; y < image.height; ++y) {
            if (distance(image.at(x, y), background) > kUnlike) {
                return x;
            }
        }
    }
    return -1;
}

int darkPixels(const Image& image) {
    int dark = 0;
    for (const std::uint32_t p : image.pixels) {
        dark += luminance(p) < kDark;
    }
    return dark;
}

// A gray has a spread of 0 and a pale (220, 230, 255) one of 35; (200, 100, 60) has 140 and
// counts.
int colouredPixels(const Image& image) {
    // The spread of a pixel's channels: anti-aliased gray text and frames stay well below.
    constexpr int kColoured = 80;
    int coloured = 0;
    for (const std::uint32_t p : image.pixels) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > kColoured;
    }
    return coloured;
}

bool writePpm(const Image& image, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    for (const std::uint32_t p : image.pixels) {
        const unsigned char rgb[] = {static_cast<unsigned char>(p >> 16),
                                     static_cast<unsigned char>(p >> 8),
                                     static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    // Writes are buffered, so a full disk may show only when the file is closed.
    return std::fclose(f) == 0;
}

// Does nothing when the variable is unset. The folder must exist already, and a failed write is
// ignored: no figure depends on it.
void dumpForLooking(const std::string& name, const Image& image) {
    if (const char* folder = std::getenv("CW_BENCH_SCREEN_DUMP")) {
        writePpm(image, std::string(folder) + "/" + name + ".ppm");
    }
}

int inkOnPaper(const Image& image) {
    constexpr int kReach = 3; // a glyph's stem at the report's sizes is 1 to 2 pixels wide
    auto paper = [&](int x, int y) {
        return luminance(image.at(x, y)) > kPaper;
    };
    int ink = 0;
    for (int y = 0; y < image.height; ++y) {
        // Keeps kReach columns free at both sides so that paper() stays inside the image; one
        // narrower than 7 pixels gives 0.
        for (int x = kReach; x + kReach < image.width; ++x) {
            if (luminance(image.at(x, y)) >= kDark) {
                continue;
            }
            // Both sides must reach paper within 3 pixels. In a dark run 2 wide both pixels count,
            // in one 5 wide only the middle one, and from 6 on none.
            bool left = false, right = false;
            for (int d = 1; d <= kReach; ++d) {
                left = left || paper(x - d, y);
                right = right || paper(x + d, y);
            }
            ink += left && right;
        }
    }
    return ink;
}

} // namespace cw::bench::screen
