#include "core/xdg_config.h"

#include "platform/xdg_dirs.h"

std::string xdg_config_home()
{
    return xdg_base_dir("XDG_CONFIG_HOME", "/.config");
}
