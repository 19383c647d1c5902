/*
 * Checks a command line against a program's own option table and answers the requests for its
 * version or usage. Each argument is matched to the table, with the one before it consulted to let
 * an option's value through, and only then is a request looked for. The same table supplies the
 * usage's option lines.
 */
#include "core/information_options.h"

#include <cstdio>
#include <cstring>

#include "core/terminal_text.h"

namespace {

bool is_option(const ProgramOption& option, const char* argument)
{
    return std::strcmp(argument, option.name) == 0 || (option.alias && std::strcmp(argument, option.alias) == 0);
}

const ProgramOption* option_named(const ProgramInformation& program, const char* argument)
{
    for (std::size_t i = 0; i < program.optionCount; ++i)
        if (is_option(program.options[i], argument))
            return &program.options[i];
    return nullptr;
}

int write_text(std::FILE* stream, const std::string& text)
{
    // The flush brings out a write error that buffering could otherwise hide until exit.
    const bool written = std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
    return written ? 0 : 1;
}

} // namespace

std::string usage_column(const std::string& name, const char* text)
{
    constexpr std::size_t kWidth = 17;
    std::string line = "  " + name;
    // With a width of 17, "--help, -h" (10 characters) gets 5 blanks; a name of 15 or more gets a
    // single blank, so its text starts further right.
    line += name.size() + 2 < kWidth ? std::string(kWidth - 2 - name.size(), ' ') : " ";
    for (const char* c = text; *c; ++c)
        line += *c == '\n' ? "\n" + std::string(kWidth, ' ') : std::string(1, *c);
    return line + "\n";
}

std::string option_lines(const ProgramInformation& program)
{
    std::string lines;
    for (std::size_t i = 0; i < program.optionCount; ++i) {
        const ProgramOption& option = program.options[i];
        lines += usage_column(std::string(option.name) + (option.alias ? std::string(", ") + option.alias : ""),
                              option.help);
    }
    return lines;
}

std::optional<int> answer_information_options(int argc, const char* const* argv, const ProgramInformation& program)
{
    for (int i = 1; i < argc; ++i) {
        const ProgramOption* before = i > 1 ? option_named(program, argv[i - 1]) : nullptr;
        // An empty argument also counts as a value here, since its first byte is the terminating
        // NUL.
        const bool value = before && before->takesValue && argv[i][0] != '-';
        if (!value && !option_named(program, argv[i])) {
            write_text(stderr, std::string(program.program) + ": unknown option " + terminal_safe(argv[i]) + "\n" +
                                   program.usage());
            return 2;
        }
    }
    // A second pass, so that an unknown option anywhere wins over --help; of several requests the
    // earliest is answered.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return write_text(stdout, std::string(program.program) + " " + program.version + "\n");
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return write_text(stdout, program.usage());
    }
    return std::nullopt;
}
