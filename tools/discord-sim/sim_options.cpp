#include "sim_options.h"

#include <cstdio>
#include <cstdlib>

#include "core/terminal_text.h"
#include "sim_endpoint.h"

namespace {

const char kUsage[] =
    "Usage: orvantel-discord-sim [options]\n"
    "\n"
    "Plays the Discord desktop client's side of Rich Presence IPC and prints\n"
    "what a Discord user would see. Checks everything a client sends as\n"
    "strictly as Discord does: texts of 2 to 128 UTF-16 code units (an emoji\n"
    "counts two), images as asset keys of at most 32 units or https:// URLs of\n"
    "at most 256 bytes,\n"
    "status_display_type as the integer 0, 1 or 2, type as 0, 2, 3 or 5, links\n"
    "(details_url, state_url, large_url, small_url) as http:// or https:// URLs\n"
    "of at most 256 bytes of printable ASCII, no unknown members. Prints\n"
    "every refusal it sends, such as \"to client 1: CLOSE 4000 Invalid Client ID\"\n"
    "or \"to client 1: ERROR 4000 <message>\". Stop it with Ctrl+C.\n"
    "\n"
    "Options:\n"
    "  --socket PATH        listen on PATH (default: discord-ipc-0 in the first of\n"
    "                       $XDG_RUNTIME_DIR, $TMPDIR, $TMP, $TEMP that is set, else /tmp;\n"
    "                       on Windows a pipe name, default \\\\.\\pipe\\discord-ipc-0)\n"
    "  --user NAME          user name reported to clients (default: alex)\n"
    "  --user-id ID         user id reported to clients (default: 123456789012345678)\n"
    "  --discriminator D    discriminator reported to clients (default: 0)\n"
    "  --log FILE           append one JSON object per line for every event\n"
    "  --help               show this text\n"
    "\n"
    "Faults, for testing clients:\n"
    "  --ping               send a PING after READY (the client must answer PONG)\n"
    "  --close CODE         after answering the first SET_ACTIVITY, send CLOSE with\n"
    "                       CODE and close the connection; CODE \"empty\" sends a\n"
    "                       CLOSE without a payload\n"
    "  --malformed KIND     after READY, send a broken frame: opcode (unknown opcode),\n"
    "                       length (a length over 64 KiB), json (not JSON), utf8\n"
    "                       (invalid UTF-8), handshake (a HANDSHAKE from the server)\n"
    "  --reject             answer every activity with an ERROR reply (code 4000)\n"
    "  --refuse-client-id ID\n"
    "                       refuse the handshake of application ID as Discord\n"
    "                       refuses an unknown one: CLOSE 4000 \"Invalid Client ID\"\n"
    "                       (ids that are not all digits are always refused so)\n"
    "  --mute               accept connections and read, but never answer\n"
    "  --repeat-ready       send READY again after every SET_ACTIVITY reply\n"
    "  --flood-pings        after READY, send PINGs as fast as the client takes\n"
    "                       them and never read from it again, so that its PONGs\n"
    "                       back up until its writes wait\n"
    "  --reply-delay MS     answer each SET_ACTIVITY MS milliseconds (0 to 60000)\n"
    "                       after it arrived\n"
    "  --no-reply           check and log every SET_ACTIVITY but never answer one\n"
    "\n"
    "Log events (each line has \"time_ms\", \"event\" and, for a client, \"client\"):\n"
    "  listening     \"socket\": the socket path\n"
    "  connected     a client connected\n"
    "  handshake     \"client_id\", \"v\", \"accepted\" and, if refused, \"error\"\n"
    "  set_activity  \"args\" as received, \"nonce\", \"accepted\" and, if refused,\n"
    "                \"error\"\n"
    "  replied       the answer to a SET_ACTIVITY was sent: \"nonce\"\n"
    "  command       another command: \"cmd\", answered with an ERROR reply\n"
    "  ping, pong    \"from\": \"client\" or \"server\", \"payload\"; a client's pong also\n"
    "                has \"matches\" (the payload equals the PING's)\n"
    "  sent_malformed \"kind\": the broken frame sent (--malformed)\n"
    "  sent_ready_again READY sent again (--repeat-ready)\n"
    "  flood_stalled the client stopped taking PINGs (--flood-pings): \"pings\",\n"
    "                how many it took\n"
    "  closed        \"by\": \"client\" or \"server\", \"code\", \"message\"\n"
    "  disconnected  the connection is gone\n"
    "\n"
    "Exit status: 0 after Ctrl+C or SIGTERM, 1 when the socket cannot be set up,\n"
    "2 for a bad command line.\n";

bool is_malformed_kind(const std::string& kind)
{
    for (const char* known : {"opcode", "length", "json", "utf8", "handshake"})
        if (kind == known)
            return true;
    return false;
}

bool parse_code(const char* text, int& code)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    code = static_cast<int>(value);
    return true;
}

} // namespace

std::optional<SimOptions> parse_options(int argc, char** argv, bool& help)
{
    SimOptions options;
    options.socketPath = default_endpoint_name();
    help = false;
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "orvantel-discord-sim: %s\n\n%s", terminal_safe(why).c_str(), kUsage);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> std::string { return argv[++i]; };
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            help = true;
            return std::nullopt;
        } else if (option == "--ping") {
            options.ping = true;
        } else if (option == "--reject") {
            options.reject = true;
        } else if (option == "--mute") {
            options.mute = true;
        } else if (option == "--repeat-ready") {
            options.repeatReady = true;
        } else if (option == "--flood-pings") {
            options.floodPings = true;
        } else if (option == "--no-reply") {
            options.noReply = true;
        } else if (option == "--socket" || option == "--user" || option == "--user-id"
                   || option == "--discriminator" || option == "--log" || option == "--close"
                   || option == "--malformed" || option == "--refuse-client-id" || option == "--reply-delay") {
            if (!hasValue)
                return fail(option + " needs a value");
            const std::string given = value();
            if (option == "--socket")
                options.socketPath = given;
            else if (option == "--user")
                options.user = given;
            else if (option == "--user-id")
                options.userId = given;
            else if (option == "--discriminator")
                options.discriminator = given;
            else if (option == "--log")
                options.logPath = given;
            else if (option == "--refuse-client-id")
                options.refusedClientId = given;
            else if (option == "--reply-delay") {
                if (!parse_code(given.c_str(), options.replyDelayMs) || options.replyDelayMs > 60000)
                    return fail("--reply-delay needs a number of milliseconds from 0 to 60000");
            }
            else if (option == "--close") {
                int code = 0;
                options.closeEmpty = given == "empty";
                if (!options.closeEmpty && !parse_code(given.c_str(), code))
                    return fail("--close needs a number from 0 to 65535, or empty");
                options.closeCode = code;
            } else {
                if (!is_malformed_kind(given))
                    return fail("unknown --malformed kind: " + given);
                options.malformed = given;
            }
        } else {
            return fail("unknown option: " + option);
        }
    }
    if (options.socketPath.empty())
        return fail("--socket needs a path");
    return options;
}
