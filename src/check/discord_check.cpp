#include "check/discord_check.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include <discord_rpc.h>

#include "core/terminal_text.h"

namespace {

// How many of the places looked at a report without --verbose names when
// none answered.
constexpr std::size_t kFirstPlaces = 3;

// A place as the user would write it: a Windows pipe by its usual name
// (\\.\pipe\...), not the long-path form it is opened by.
std::string shown_endpoint(const std::string& path)
{
    const std::string longForm = "\\\\?\\pipe\\";
    if (path.compare(0, longForm.size(), longForm) == 0)
        return terminal_safe("\\\\.\\pipe\\" + path.substr(longForm.size()));
    return terminal_safe(path);
}

struct Endpoints {
    std::vector<std::string> tried;
    std::vector<std::string> answered;
};

void note_endpoint(const char* path, int answered, void* context)
{
    auto& endpoints = *static_cast<Endpoints*>(context);
    endpoints.tried.push_back(path);
    if (answered)
        endpoints.answered.push_back(path);
}

// What the handshake ended with. The library's handlers are plain function
// pointers; they run on this thread, inside Discord_RunCallbacks, so one
// static outcome per handshake is enough.
struct Outcome {
    bool done = false;
    std::optional<CheckLine> line;
};
Outcome outcome;

void on_ready(const DiscordUser* user)
{
    // A READY without its user object is no handshake the presence can use.
    if (!user->userId || !*user->userId) {
        outcome = {true, CheckLine{Verdict::problem, "Discord answered the handshake but named no user; sign in to "
                                                     "the Discord desktop app, or restart it"}};
        return;
    }
    std::string text = "Discord user: " + terminal_safe(user->username ? user->username : "");
    // "0" marks an account on the new username system, which has no tag.
    const std::string tag = user->discriminator ? user->discriminator : "";
    if (!tag.empty() && tag != "0")
        text += "#" + terminal_safe(tag);
    text += " (id " + terminal_safe(user->userId ? user->userId : "") + ")";
    outcome = {true, CheckLine{Verdict::ok, text}};
}

std::string refusal_advice(int code)
{
    if (code == 4000)
        return "; appID must be the Application ID of your application in Discord's Developer Portal, not a user id";
    return "";
}

void on_disconnected(int code, const char* message)
{
    std::string text;
    if (code >= 0)
        text = "Discord refused the handshake: " + terminal_safe(message ? message : "") + " (" + std::to_string(code)
            + ")" + refusal_advice(code);
    else
        text = "Discord's connection ended before it named the user: " + terminal_safe(message ? message : "");
    outcome = {true, CheckLine{Verdict::problem, text}};
}

// Set by the library thread when it has queued an event.
struct EventWake {
    std::mutex mutex;
    std::condition_variable queued;
    bool pending = false; // guarded by mutex
};

void wake_for_event(void* context)
{
    auto& wake = *static_cast<EventWake*>(context);
    {
        std::lock_guard<std::mutex> lock(wake.mutex);
        wake.pending = true;
    }
    wake.queued.notify_one();
}

CheckLine handshake(const std::string& appID)
{
    outcome = {};
    DiscordEventHandlers handlers{};
    handlers.ready = on_ready;
    handlers.disconnected = on_disconnected;
    EventWake wake;
    Discord_SetEventWake(wake_for_event, &wake);
    // No launch handler is registered and no presence handed over: the
    // library sends nothing but its handshake.
    Discord_Initialize(appID.c_str(), &handlers, 0, nullptr);
    // The first call after initialising delivers nothing; an event queued
    // meanwhile has left its wake-up pending for the loop.
    Discord_RunCallbacks();
    const auto giveUp = std::chrono::steady_clock::now() + kHandshakeLimit;
    while (!outcome.done) {
        std::unique_lock<std::mutex> lock(wake.mutex);
        if (!wake.queued.wait_until(lock, giveUp, [&wake] { return wake.pending; }))
            break;
        wake.pending = false;
        lock.unlock();
        Discord_RunCallbacks();
    }
    Discord_Shutdown();
    Discord_SetEventWake(nullptr, nullptr);
    if (!outcome.line)
        return {Verdict::problem, "Discord accepted the connection but named no user within "
                                      + std::to_string(kHandshakeLimit.count()) + " s"};
    return *outcome.line;
}

} // namespace

void check_discord(const std::string& appID, bool verbose, const CheckReport& report)
{
    Endpoints endpoints;
    Discord_TryEndpoints(note_endpoint, &endpoints);
    if (endpoints.answered.empty()) {
        report({Verdict::problem, "Discord: none of the " + std::to_string(endpoints.tried.size())
                                      + " places answered; start the Discord desktop app (a browser cannot be "
                                        "reached) as the same user and with the same rights as Orvantel"});
        const std::size_t shown = verbose ? endpoints.tried.size() : std::min(endpoints.tried.size(), kFirstPlaces);
        for (std::size_t i = 0; i < shown; ++i)
            report({Verdict::detail, "tried " + shown_endpoint(endpoints.tried[i]) + ": no answer"});
        if (shown < endpoints.tried.size())
            report({Verdict::detail, "and " + std::to_string(endpoints.tried.size() - shown)
                                         + " more (orvantel --check --verbose lists them all)"});
        return;
    }
    for (const std::string& path : endpoints.tried) {
        const bool answered
            = std::find(endpoints.answered.begin(), endpoints.answered.end(), path) != endpoints.answered.end();
        if (!answered) {
            if (verbose)
                report({Verdict::detail, "tried " + shown_endpoint(path) + ": no answer"});
        } else if (path == endpoints.answered.front()) {
            report({Verdict::ok, "Discord answered at " + shown_endpoint(path) + " (the one used)"});
        } else {
            report({Verdict::detail, "also answered: " + shown_endpoint(path)
                                         + " (another Discord client; not used, quit it if it is the wrong one)"});
        }
    }
    report(handshake(appID));
}
