#include "console/information_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/config_keys.h"
#include "core/terminal_text.h"

namespace {

// The console program's options, one row each; the usage lists them in
// this order.
struct ConsoleOption {
    const char* name;
    const char* alias; // another spelling, or nullptr
    const char* help;  // a "\n" starts a line under the first
};

const ConsoleOption kOptions[] = {
    {"--check", nullptr, "look at the file, Discord and the PS Vita once, then exit;\n"
                         "with artKey, also the cover art of title (or of the last game)"},
    {"--verbose", nullptr, "with --check: every place Discord was looked for"},
    {"--pause", nullptr, "show nothing in Discord (every running Orvantel) until --resume"},
    {"--resume", nullptr, "show the game in Discord again"},
    {"--history", nullptr, "print the play history per game, then exit"},
    {"--csv", nullptr, "with --history: as CSV"},
    {"--sessions", nullptr, "with --history --csv: every session"},
    {"--version", nullptr, "print the version"},
    {"--help", "-h", "print this help"},
};

bool is_option(const ConsoleOption& option, const char* argument)
{
    return std::strcmp(argument, option.name) == 0 || (option.alias && std::strcmp(argument, option.alias) == 0);
}

// "  <name>" padded to a column, then the text, each further line of it
// starting at that column.
std::string column(const std::string& name, const std::string& text)
{
    constexpr std::size_t kWidth = 17;
    std::string line = "  " + name;
    line += name.size() + 2 < kWidth ? std::string(kWidth - 2 - name.size(), ' ') : " ";
    for (const char c : text)
        line += c == '\n' ? "\n" + std::string(kWidth, ' ') : std::string(1, c);
    return line + "\n";
}

std::string usage()
{
    // The options in the order of the table below, those that go with
    // another in brackets after it.
    std::string text = "Usage: orvantel [--check [title] [--verbose]]\n"
                       "       orvantel [--pause | --resume | --version | --help]\n"
                       "       orvantel --history [--csv [--sessions]]\n";
    text += "Shows the game running on a PS Vita as your Discord Rich Presence.\n\n";
    for (const ConsoleOption& option : kOptions)
        text += column(std::string(option.name) + (option.alias ? std::string(", ") + option.alias : ""), option.help);
    text += "\n"
            "It reads orvantel.ini once at start, from the directory it is started in\n"
            "or, when that has none, from ~/.config/orvantel (Linux) and then the\n"
            "folder of the program itself; the user service starts it in\n"
            "~/.config/orvantel. Copy orvantel.ini.example (Linux:\n"
            "/usr/share/doc/orvantel/) and fill in appID. Section [General]:\n";
    for (const ConfigKey& key : config_keys())
        if (key.general)
            text += column(key.name, key.meaning);
    text += "A game's section, named by its title id ([PCSE00120]; [livearea] for the\n"
            "home screen), every key optional:\n";
    for (const ConfigKey& key : config_keys())
        if (key.game)
            text += column(key.name, key.meaning);
    text += "With vitaIP=auto it also reads and keeps the handheld found last, in\n"
            "~/.local/state/orvantel/handheld (or below $XDG_STATE_HOME; Windows:\n"
            "%LOCALAPPDATA%\\Orvantel\\handheld).\n"
            "Ctrl-C stops it and clears the presence.\n"
            "\n"
            "Manual: man orvantel (Linux); README.txt beside orvantel.exe (Windows).\n";
    return text;
}

int write_text(std::FILE* stream, const std::string& text)
{
    const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
    return written ? 0 : 1;
}

} // namespace

std::optional<int> answer_information_options(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // --check "Persona 4 Golden": the game whose cover art the check looks up.
        bool known = i > 1 && std::strcmp(argv[i - 1], "--check") == 0 && argv[i][0] != '-';
        for (const ConsoleOption& option : kOptions)
            known = known || is_option(option, argv[i]);
        if (!known) {
            write_text(stderr, "orvantel: unknown option " + terminal_safe(argv[i]) + "\n" + usage());
            return 2;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return write_text(stdout, "orvantel " ORVANTEL_VERSION "\n");
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return write_text(stdout, usage());
    }
    return std::nullopt;
}
