#include "console/console_usage.h"

#include <iterator>
#include <string>

#include "core/config_keys.h"

namespace {

// The console program's options, one line each; the usage lists them in
// this order.
const ProgramOption kOptions[] = {
    {"--check", nullptr,
     "look at the file, Discord and the PS Vita once, then exit;\n"
     "with artKey, also the cover art of title (or of the last game)",
     true},
    {"--verbose", nullptr, "with --check: every place Discord was looked for"},
    {"--pause", nullptr, "show nothing in Discord (every running Orvantel) until --resume"},
    {"--resume", nullptr, "show the game in Discord again"},
    {"--history", nullptr, "print the play history per game, then exit"},
    {"--csv", nullptr, "with --history: as CSV"},
    {"--sessions", nullptr, "with --history --csv: every session"},
    {"--version", nullptr, "print the version"},
    {"--help", "-h", "print this help"},
};

std::string usage()
{
    // The options in the order of the table above, those that go with
    // another in brackets after it.
    std::string text = "Usage: orvantel [--check [title] [--verbose]]\n"
                       "       orvantel [--pause | --resume | --version | --help]\n"
                       "       orvantel --history [--csv [--sessions]]\n";
    text += "Shows the game running on a PS Vita as your Discord Rich Presence.\n\n";
    text += option_lines(kConsoleProgram);
    text += "\n"
            "It reads orvantel.ini once at start, from the directory it is started in\n"
            "or, when that has none, from ~/.config/orvantel (Linux) and then the\n"
            "folder of the program itself; the user service starts it in\n"
            "~/.config/orvantel. Copy orvantel.ini.example (Linux:\n"
            "/usr/share/doc/orvantel/) and fill in appID. Section [General]:\n";
    for (const ConfigKey& key : config_keys())
        if (key.general)
            text += usage_column(key.name, key.meaning);
    text += "A game's section, named by its title id ([PCSE00120]; [livearea] for the\n"
            "home screen), every key optional:\n";
    for (const ConfigKey& key : config_keys())
        if (key.game)
            text += usage_column(key.name, key.meaning);
    text += "With vitaIP=auto it also reads and keeps the handheld found last, in\n"
            "~/.local/state/orvantel/handheld (or below $XDG_STATE_HOME; Windows:\n"
            "%LOCALAPPDATA%\\Orvantel\\handheld).\n"
            "Ctrl-C stops it and clears the presence.\n"
            "\n"
            "Manual: man orvantel (Linux); README.txt beside orvantel.exe (Windows).\n";
    return text;
}

} // namespace

const ProgramInformation kConsoleProgram{"orvantel", ORVANTEL_VERSION, kOptions, std::size(kOptions), usage};
