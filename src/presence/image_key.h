#pragma once

#include <string>

#include "base/ascii.h"

// The image key for a title id: every byte lower-cased as the C locale does,
// so only ASCII letters change.
inline std::string image_key_for(const std::string& titleId)
{
    return ascii_lower(titleId);
}
