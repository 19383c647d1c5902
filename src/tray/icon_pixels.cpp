#include "tray/icon_pixels.h"

#include <cstddef>

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

constexpr Colour kBody{0x5B, 0x3F, 0xD1};
constexpr Colour kScreen{0xE8, 0xF0, 0xFF};

// Samples per pixel and axis: the edges are smoothed by coverage.
constexpr int kSamples = 4;

bool in_rounded_box(double x, double y, double left, double top, double right, double bottom, double radius)
{
    if (x < left || x > right || y < top || y > bottom)
        return false;
    const double cx = x < left + radius ? left + radius : (x > right - radius ? right - radius : x);
    const double cy = y < top + radius ? top + radius : (y > bottom - radius ? bottom - radius : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool in_circle(double x, double y, double cx, double cy, double radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// What covers the point (x, y) of the unit square: nullptr for nothing.
const Colour* colour_at(double x, double y)
{
    if (!in_rounded_box(x, y, 0.02, 0.2, 0.98, 0.8, 0.2))
        return nullptr;
    if (in_rounded_box(x, y, 0.3, 0.31, 0.7, 0.69, 0.04) || in_circle(x, y, 0.155, 0.5, 0.075)
        || in_circle(x, y, 0.845, 0.5, 0.075))
        return &kScreen;
    return &kBody;
}

} // namespace

std::vector<std::uint32_t> draw_icon_pixels(int size)
{
    if (size <= 0)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            unsigned red = 0, green = 0, blue = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (column + (sx + 0.5) / kSamples) / size;
                    const double y = (row + (sy + 0.5) / kSamples) / size;
                    if (const Colour* colour = colour_at(x, y)) {
                        red += colour->red;
                        green += colour->green;
                        blue += colour->blue;
                        ++covered;
                    }
                }
            }
            constexpr unsigned all = kSamples * kSamples;
            const unsigned alpha = covered * 255 / all;
            pixels[static_cast<std::size_t>(row) * size + column] =
                alpha << 24 | (red / all) << 16 | (green / all) << 8 | (blue / all);
        }
    }
    return pixels;
}
