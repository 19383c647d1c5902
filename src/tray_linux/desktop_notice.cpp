#include "tray_linux/desktop_notice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/output_sink.h"
#include "core/terminal_text.h"
#include "tray_linux/bus_callback.h"

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr std::uint64_t kAnswerLimitUs = 5 * 1000 * 1000;
// Servers show a few lines; the log keeps the rest.
constexpr std::size_t kMaxBodyBytes = 2000;

// Servers may read the body as markup: the three characters it gives
// meaning to are written as entities. Each line is kept terminal-safe, the
// line breaks between them as they are.
std::string plain_body(const std::string& text)
{
    std::string body;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        for (char c : terminal_safe(text.substr(start, end - start))) {
            if (c == '&')
                body += "&amp;";
            else if (c == '<')
                body += "&lt;";
            else if (c == '>')
                body += "&gt;";
            else
                body += c;
        }
        if (end < text.size())
            body += '\n';
        start = end + 1;
    }
    if (body.size() > kMaxBodyBytes) {
        std::size_t cut = kMaxBodyBytes;
        // Not inside a character, nor inside an entity.
        while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
            --cut;
        const std::size_t amp = body.rfind('&', cut);
        if (amp != std::string::npos && body.find(';', amp) >= cut)
            cut = amp;
        body = body.substr(0, cut) + "\n…";
    }
    return body;
}

int new_notify_call(sd_bus* bus, const std::string& summary, const std::string& body, sd_bus_message** call)
{
    int r = sd_bus_message_new_method_call(bus, call, kServer, kServerPath, kServer, "Notify");
    if (r >= 0)
        r = sd_bus_message_append(*call, "susssasa{sv}i", "Orvantel", 0u, "", terminal_safe(summary).c_str(),
                                  plain_body(body).c_str(), 0, 0, -1);
    return r;
}

int noticed(sd_bus_message* reply, void*, sd_bus_error*)
{
    return guarded([reply] {
        if (const sd_bus_error* error = sd_bus_message_get_error(reply))
            post_message(std::string("No desktop notification (") + (error->message ? error->message : error->name)
                         + "): the log has it");
        return 0;
    });
}

} // namespace

void show_desktop_notice(sd_bus* bus, const std::string& summary, const std::string& body)
{
    if (!bus)
        return;
    sd_bus_message* call = nullptr;
    int r = new_notify_call(bus, summary, body, &call);
    if (r >= 0)
        r = sd_bus_call_async(bus, nullptr, call, noticed, nullptr, kAnswerLimitUs);
    sd_bus_message_unref(call);
    if (r < 0)
        post_message(std::string("No desktop notification (") + std::strerror(-r) + "): the log has it");
}

bool show_desktop_notice_now(const std::string& summary, const std::string& body, std::string& error)
{
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    sd_bus_message* call = nullptr;
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    if (r >= 0)
        r = new_notify_call(bus, summary, body, &call);
    if (r >= 0)
        r = sd_bus_call(bus, call, kAnswerLimitUs, &callError, nullptr);
    if (r < 0)
        error = callError.message ? callError.message : std::strerror(-r);
    sd_bus_error_free(&callError);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
    return r >= 0;
}
