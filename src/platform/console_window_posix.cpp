#include "platform/console_window.h"

bool console_window_is_own()
{
    return false;
}
