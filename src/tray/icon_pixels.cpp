#include "tray/icon_pixels.h"

#include <cstddef>

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

struct Palette {
    Colour body, screen, mark;
};

constexpr Palette kShown{{0x5B, 0x3F, 0xD1}, {0xE8, 0xF0, 0xFF}, {}};
constexpr Palette kNotShown{{0x8C, 0x8C, 0x8C}, {0x3A, 0x3A, 0x3A}, {}};
constexpr Palette kPaused{{0x8C, 0x8C, 0x8C}, {0xE8, 0xE8, 0xE8}, {0x30, 0x30, 0x30}};

const Palette& palette(IconState state)
{
    switch (state) {
    case IconState::kShown:
        return kShown;
    case IconState::kPaused:
        return kPaused;
    case IconState::kNotShown:
        break;
    }
    return kNotShown;
}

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

// The pause mark: two bars on the screen.
bool in_pause_mark(double x, double y)
{
    return y >= 0.38 && y <= 0.62 && ((x >= 0.41 && x <= 0.47) || (x >= 0.53 && x <= 0.59));
}

// What covers the point (x, y) of the unit square: nullptr for nothing.
const Colour* colour_at(double x, double y, IconState state)
{
    const Palette& colours = palette(state);
    if (!in_rounded_box(x, y, 0.02, 0.2, 0.98, 0.8, 0.2))
        return nullptr;
    if (state == IconState::kPaused && in_pause_mark(x, y))
        return &colours.mark;
    if (in_rounded_box(x, y, 0.3, 0.31, 0.7, 0.69, 0.04) || in_circle(x, y, 0.155, 0.5, 0.075)
        || in_circle(x, y, 0.845, 0.5, 0.075))
        return &colours.screen;
    return &colours.body;
}

} // namespace

const char* icon_state_name(IconState state)
{
    switch (state) {
    case IconState::kShown:
        return "shown";
    case IconState::kPaused:
        return "paused";
    case IconState::kNotShown:
        break;
    }
    return "not shown";
}

std::vector<std::uint32_t> draw_icon_pixels(int size, IconState state)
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
                    if (const Colour* colour = colour_at(x, y, state)) {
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
