#include "check/discord_check.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include <discord_rpc.h>

#include "core/terminal_text.h"

namespace {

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

void check_discord(const std::string& appID, const CheckReport& report)
{
    Endpoints endpoints;
    Discord_TryEndpoints(note_endpoint, &endpoints);
    for (const std::string& path : endpoints.tried) {
        bool answered = false;
        for (const std::string& one : endpoints.answered)
            answered = answered || one == path;
        if (!answered)
            report({Verdict::detail, "tried " + terminal_safe(path) + ": no answer"});
        else if (path == endpoints.answered.front())
            report({Verdict::ok, "Discord answered at " + terminal_safe(path) + " (the one used)"});
        else
            report({Verdict::detail, "also answered: " + terminal_safe(path)
                                         + " (another Discord client; not used, quit it if it is the wrong one)"});
    }
    if (endpoints.answered.empty()) {
        report({Verdict::problem, "Discord: no desktop client answered at any of the "
                                      + std::to_string(endpoints.tried.size())
                                      + " places above; start the Discord desktop app (a browser cannot be reached) "
                                        "as the same user and with the same rights as Orvantel"});
        return;
    }
    report(handshake(appID));
}
