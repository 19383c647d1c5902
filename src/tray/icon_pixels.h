#pragma once

// The program's icon as pixels (a handheld in outline: a rounded body, its
// screen and two sticks), drawn at run time at any size, so neither
// platform needs an image file and the icon is sharp at the size the
// desktop asks for. Pure: tested on every platform.

#include <cstdint>
#include <vector>

// `size` by `size` pixels, top row first, each 0xAARRGGBB with the colour
// premultiplied by alpha (the edges are smoothed by coverage). Empty for a
// size of zero or less.
std::vector<std::uint32_t> draw_icon_pixels(int size);
