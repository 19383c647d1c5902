#pragma once

// The program's icon as pixels (a handheld in outline: a rounded body, its
// screen and two sticks), drawn at run time at any size, so neither
// platform needs an image file and the icon is sharp at the size the
// desktop asks for. Pure: tested on every platform.
//
// The drawing says whether the user is shown in Discord: in colour with a
// lit screen while a game or the home screen is published; grey with a dark
// screen while nothing is; grey with a pause mark on the screen while the
// user has paused sharing.

#include <cstdint>
#include <vector>

enum class IconState { kShown, kNotShown, kPaused };

// "shown", "not shown" or "paused", for the log.
const char* icon_state_name(IconState state);

// `size` by `size` pixels, top row first, each 0xAARRGGBB with the colour
// premultiplied by alpha (the edges are smoothed by coverage). Empty for a
// size of zero or less.
std::vector<std::uint32_t> draw_icon_pixels(int size, IconState state);
