#include "console/information_options.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: orvantel [--version | --help | -h]\n"
    "Shows the game running on a PS Vita as your Discord Rich Presence.\n"
    "\n"
    "It reads orvantel.ini once at start, from the directory it is started in\n"
    "or, when that has none, from the folder of the program itself; the user\n"
    "service starts it in ~/.config/orvantel. Copy orvantel.ini.example (Linux:\n"
    "/usr/share/doc/orvantel/) and fill in appID. Section [General]:\n"
    "  vitaIP         auto to find the PS Vita on the LAN (its status service,\n"
    "                 TCP port 51966), or its address to pin it\n"
    "  appID          your Discord application's Application ID\n"
    "  updateTimer    milliseconds between passes (default 5000, at least 100)\n"
    "  vitaTimeout    time limit of a connection attempt in ms (default 5000)\n"
    "  statusDisplay  optional: name, state or details\n"
    "  imageURL       optional: cover art address, {titleId} filled in\n"
    "  activityName   optional: game (\"Playing <the game>\") or app\n"
    "  homeScreen     optional: show or hide the presence on the home screen\n"
    "With vitaIP=auto it also reads and keeps the handheld found last, in\n"
    "~/.local/state/orvantel/handheld (or below $XDG_STATE_HOME; Windows:\n"
    "%LOCALAPPDATA%\\Orvantel\\handheld).\n"
    "Ctrl-C stops it and clears the presence.\n"
    "orvantel --check looks at the file, Discord and the PS Vita once and exits.\n"
    "orvantel --pause stops showing anything in Discord, for this and every\n"
    "running Orvantel program, until orvantel --resume (kept in the state folder).\n"
    "orvantel --history prints the play history per game (--csv: as CSV;\n"
    "--history --sessions --csv: every session); history=no keeps none.\n"
    "\n"
    "Manual: man orvantel (Linux); README.txt beside orvantel.exe (Windows).\n";

int write_text(const char* text)
{
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

} // namespace

std::optional<int> answer_information_options(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return write_text("orvantel " ORVANTEL_VERSION "\n");
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return write_text(kUsage);
    }
    return std::nullopt;
}
