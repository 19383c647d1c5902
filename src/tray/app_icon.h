#pragma once

// The program's notification-area icon, drawn at run time (a handheld in
// outline: a rounded body, its screen and two sticks), so the program needs
// no resource file and the icon is sharp at the size Windows asks for. Its
// drawing says whether the user is shown in Discord (icon_pixels.h).

#include <cstdint>

#include <windows.h>

#include "tray/icon_pixels.h"

// `state`'s drawing, `size` by `size` pixels, with alpha; nullptr when
// Windows cannot make one. The caller owns it (DestroyIcon).
HICON make_app_icon(int size, IconState state);

// A digest (FNV-1a) of the pixels make_app_icon(size, state) is made from.
std::uint64_t drawing_digest(int size, IconState state);
