#pragma once

// The program's notification-area icon, drawn at run time (a handheld in
// outline: a rounded body, its screen and two sticks), so the program needs
// no resource file and the icon is sharp at the size Windows asks for.

#include <windows.h>

// An icon of `size` by `size` pixels, with alpha; nullptr when Windows
// cannot make one. The caller owns it (DestroyIcon).
HICON make_app_icon(int size);
