#include "tray/app_icon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tray/icon_pixels.h"

HICON make_app_icon(int size, IconState state)
{
    if (size <= 0)
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size; // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                            nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    const std::vector<std::uint32_t> pixels = draw_icon_pixels(size, state);
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));

    // With an alpha channel the mask is not used, but must be there.
    const HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    const HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    return icon;
}

std::uint64_t drawing_digest(int size, IconState state)
{
    std::uint64_t digest = 14695981039346656037ull;
    for (std::uint32_t pixel : draw_icon_pixels(size, state))
        for (int shift : {0, 8, 16, 24})
            digest = (digest ^ (pixel >> shift & 0xFF)) * 1099511628211ull;
    return digest;
}
