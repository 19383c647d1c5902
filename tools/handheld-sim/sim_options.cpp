#include "base/asio.h"

#include "sim_options.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A whole decimal number in [low, high], or nothing.
std::optional<long> decimal_in(const std::string& text, long low, long high)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> hex_tag(std::string text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

} // namespace

std::optional<SimOptions> parse_sim_options(const std::vector<std::string>& args, std::string& error)
{
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help") {
            options.help = true;
            continue;
        }
        if (name == "--home") {
            options.title.clear();
            continue;
        }
        if (name == "--close") {
            options.closeOnly = true;
            continue;
        }
        if (name != "--listen" && name != "--port" && name != "--title" && name != "--title-id" && name != "--tag"
            && name != "--delay" && name != "--short" && name != "--extra" && name != "--title-file"
            && name != "--piece-size" && name != "--piece-gap") {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (i + 1 == args.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        bool valid = true;
        if (name == "--listen") {
            asio::error_code notAnAddress;
            asio::ip::make_address(value, notAnAddress);
            valid = !notAnAddress;
            options.listen = value;
        } else if (name == "--title") {
            options.title = value;
        } else if (name == "--title-id") {
            options.titleId = value;
        } else if (name == "--title-file") {
            options.titleFile = value;
        } else if (name == "--port") {
            const auto port = decimal_in(value, 1, 65535);
            valid = port.has_value();
            options.port = static_cast<int>(port.value_or(0));
        } else if (name == "--tag") {
            const auto tag = hex_tag(value);
            valid = tag.has_value();
            options.tag = tag.value_or(0);
        } else if (name == "--delay") {
            const auto delay = decimal_in(value, 0, 3600 * 1000);
            valid = delay.has_value();
            options.delayMs = delay.value_or(0);
        } else if (name == "--short") {
            const auto bytes = decimal_in(value, 1, static_cast<long>(kGameDataSize));
            valid = bytes.has_value();
            options.shortBytes = static_cast<std::size_t>(bytes.value_or(0));
        } else if (name == "--piece-size") {
            const auto bytes = decimal_in(value, 1, 65536);
            valid = bytes.has_value();
            options.pieceBytes = static_cast<std::size_t>(bytes.value_or(0));
        } else if (name == "--piece-gap") {
            const auto gap = decimal_in(value, 0, 3600 * 1000);
            valid = gap.has_value();
            options.pieceGapMs = gap.value_or(0);
        } else if (name == "--extra") {
            const auto bytes = decimal_in(value, 0, 65536);
            valid = bytes.has_value();
            options.extraBytes = static_cast<std::size_t>(bytes.value_or(0));
        }
        if (!valid) {
            error = "bad value for " + name + ": " + value;
            return std::nullopt;
        }
    }
    return options;
}

std::string sim_usage()
{
    return "Usage: orvantel-handheld-sim [options]\n"
           "A stand-in for the handheld's status service: to each connection it sends one\n"
           "148-byte game status record, then waits for the client to close.\n"
           "\n"
           "  --listen ADDR      address to listen on (default 127.0.0.1)\n"
           "  --port N           port to listen on (default 51966)\n"
           "  --title TEXT       game title (default \"Some Game\"; at most 130 bytes are sent)\n"
           "  --title-id TEXT    title id (default \"ABCD12345\"; at most 10 bytes are sent)\n"
           "  --title-file PATH  take the title from the first line of PATH, read again\n"
           "                     for every connection\n"
           "  --home             empty title: the handheld's home screen\n"
           "  --tag HEX          record tag (default CAFECAFE)\n"
           "  --delay MS         wait MS milliseconds before sending\n"
           "  --close            accept and close without sending\n"
           "  --short N          send only the first N bytes of the record (1 to 148),\n"
           "                     then close\n"
           "  --extra N          send N bytes more than the record (0 to 65536)\n"
           "  --piece-size N     send in pieces of N bytes (1 to 65536)\n"
           "  --piece-gap MS     wait MS milliseconds between pieces (default 40)\n"
           "  --help             show this text\n"
           "\n"
           "One line per connection on standard output. Ctrl-C stops it.\n";
}
