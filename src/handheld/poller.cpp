#include "base/asio.h"

#include "handheld/poller.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/wait_limit.h"
#include "handheld/vita_record.h"

namespace {

// Applies `write` to the link record. Readers hear of it only when it
// changed what they follow: the link, whether it has a record, or the
// record itself. The handheld answers the same record pass after pass, and
// a link found down again is no news; the counters move with the edge they
// come with.
template <typename Write>
void write_link(Write write)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(linkLock);
        const LinkState before = vitaLink;
        write(vitaLink);
        changed = before.vitaOk != vitaLink.vitaOk || before.hasRecord != vitaLink.hasRecord
            || std::memcmp(&before.game, &vitaLink.game, sizeof before.game) != 0;
    }
    if (changed)
        note_change(Change::link);
}

// The link went down: nothing of it is shown or published any more.
void take_down(LinkState& link)
{
    link.vitaOk = false;
    link.hasRecord = false;
}

void link_down()
{
    write_link(take_down);
}

void link_up()
{
    write_link([](LinkState& link) { link.vitaOk = true; });
}

// The start time is the moment the first record with this title arrived;
// later records with the same title keep it, across lost links too.
void store_record(const GameData& record)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    write_link([&record, now](LinkState& link) {
        if (link.startTime == 0 || game_title(record) != game_title(link.game))
            link.startTime = now;
        link.game = record;
        link.homeScreen = is_home_screen(record);
        link.vitaOk = true;
        link.hasRecord = true;
        link.misses = 0;
    });
}

// A failed pass.
void report_miss()
{
    write_link([](LinkState& link) {
        ++link.misses;
        take_down(link);
    });
}

// The status screen reports it.
void report_lost_link()
{
    write_link([](LinkState& link) {
        ++link.linkLosses;
        ++link.misses;
        take_down(link);
    });
}

// Set once, before the workers start.
bool discovery_is_on()
{
    std::lock_guard<std::mutex> lock(discoveryLock);
    return discovery.on;
}

using Clock = std::chrono::steady_clock;

// How long a source that follows the handheld may look for it after a
// failed pass when the connect has no limit of its own: a probe's connect
// and read limits and some slack.
constexpr std::chrono::milliseconds kLookWithoutLimit{1500};

// The poll cycle as one actor on the poller thread's io_context: a pass
// runs from start_pass() until it has set its pause (in_pause()); during the
// pause the read's handler runs while the read waits (read_pending()), and
// run_passes() sleeps the rest of it. Only this thread touches it.
class VitaPoller {
public:
    VitaPoller(asio::io_context& io, const HostSource& hostOf, int port, long timeoutMs, long pauseMs)
        : client_(io), unanswered_(io), hostOf_(hostOf), port_(port), timeoutMs_(timeoutMs),
          pauseMs_(pauseMs), pauseLength_(vita_pause_ms(pauseMs)),
          followsMoves_(hostOf.unanswered && hostOf.current
                        && (timeoutMs <= 0 || timeoutMs > kUnansweredConnectMs))
    {
    }

    // Safe from any thread: a connect to an address the handheld may have
    // left is watching whether the host source names another one.
    bool watching_for_a_move() const { return watching_.load(); }

    // The host source names another host than the one a connect still waits
    // for: that connect is given up and the pass starts again at once.
    void follow_if_moved()
    {
        if (!watching_.load() || hostOf_.current() == connectingTo_)
            return;
        end_connecting();
        client_.disconnect();
        start_pass();
    }

    // The pass's pause has been set: its end is pause_end().
    bool in_pause() const { return inPause_; }
    Clock::time_point pause_end() const { return pauseEnd_; }
    // The pass's read still waits for its record.
    bool read_pending() const { return !client_.idle(); }

    void start_pass()
    {
        inPause_ = false;
        if (!work.load())
            return;
        passStarted_ = Clock::now();
        // The previous pass's read outlived its pause: no connect until it ends.
        if (!client_.idle()) {
            link_down();
            next_pass_at(passStarted_ + pauseLength_);
            return;
        }
        const std::string host = hostOf_.next();
        if (host.empty()) {
            link_down();
            next_pass_at(passStarted_ + pauseLength_);
            return;
        }
        passHost_ = host;
        client_.async_connect(host, port_, timeoutMs_, [this](const asio::error_code& error) { connected(error); });
        if (followsMoves_)
            watch_for_no_answer(host);
    }

private:
    void watch_for_no_answer(const std::string& host)
    {
        connectingTo_ = host;
        unanswered_.expires_after(std::chrono::milliseconds(kUnansweredConnectMs));
        unanswered_.async_wait([this](const asio::error_code& error) {
            if (error || connectingTo_.empty())
                return;
            hostOf_.unanswered(connectingTo_);
            watching_.store(true);
            // The source may know another host already.
            follow_if_moved();
        });
    }

    void end_connecting()
    {
        if (connectingTo_.empty())
            return;
        connectingTo_.clear();
        watching_.store(false);
        unanswered_.cancel();
    }

    void connected(const asio::error_code& error)
    {
        end_connecting();
        if (error) {
            // Refused or unreachable at an address the handheld has left: the
            // link follows it without going down.
            if (found_elsewhere(look_deadline())) {
                next_pass_at(Clock::now());
                return;
            }
            report_miss();
            // A silent host has used up its time already; anything that fails
            // at once waits out the rest of the pause instead of spinning.
            next_pass_at(error == asio::error::timed_out ? Clock::now() : passStarted_ + pauseLength_);
            return;
        }
        link_up();
        const ReadRequest record{kVitaReadSize, kGameDataSize, vita_read_deadline(pauseMs_)};
        client_.async_read(record, [this](const ReadResult& result) { read_done(result); });
        // The pause starts as soon as the read has been issued.
        next_pass_at(Clock::now() + pauseLength_);
    }

    void read_done(const ReadResult& result)
    {
        switch (on_newVitaMessage(client_, result)) {
        case VitaRead::stored:
            if (hostOf_.answered)
                hostOf_.answered(passHost_);
            break;
        case VitaRead::notTheHandheld:
            // Some other host at the address in use: the handheld is not there.
            if (found_elsewhere(look_deadline()))
                next_pass_at(Clock::now());
            else
                report_miss();
            break;
        case VitaRead::lostLink:
            // The handheld's service itself ended the exchange: the link goes
            // down at once, and the source looks for it all the same.
            found_elsewhere(Clock::now());
            report_lost_link();
            break;
        }
    }

    // Asks a source that follows the handheld where it is after a failed
    // pass at passHost_, waiting for its look until `deadline` at most.
    bool found_elsewhere(Clock::time_point deadline)
    {
        if (!hostOf_.failed)
            return false;
        // No time is left to wait for the look: it is only asked for.
        if (deadline <= Clock::now()) {
            hostOf_.unanswered(passHost_);
            return false;
        }
        const std::string found = hostOf_.failed(passHost_, deadline);
        return !found.empty() && found != passHost_;
    }

    // A failed pass is told as down no later than one connect limit after
    // the pass began, so that a handheld switched off is cleared within a
    // pause and a connect limit.
    Clock::time_point look_deadline() const
    {
        return timeoutMs_ > 0 ? passStarted_ + std::chrono::milliseconds(timeoutMs_) : Clock::now() + kLookWithoutLimit;
    }

    void next_pass_at(Clock::time_point at)
    {
        pauseEnd_ = at;
        inPause_ = true;
    }

    TcpClient client_;
    asio::steady_timer unanswered_; // a connect's kUnansweredConnectMs, with a source that follows moves
    const HostSource& hostOf_;
    const int port_;
    const long timeoutMs_;
    const long pauseMs_;
    const std::chrono::milliseconds pauseLength_;
    const bool followsMoves_; // the source follows the handheld, and a connect may outlast kUnansweredConnectMs
    Clock::time_point passStarted_{};
    std::string passHost_;             // the host of this pass's connect
    bool inPause_ = false;
    Clock::time_point pauseEnd_{};
    std::string connectingTo_;         // the host of the connect under way, while followsMoves_
    std::atomic<bool> watching_{false}; // that connect went unanswered: changes may name another host
};

// Each pass runs the io_context until the pass has set its pause, then on
// while its read waits, up to the pause's end; the rest of the pause is a
// plain stop-aware sleep, which costs the thread less than a wait in the
// io_context does. A stop (io.stop() and pause_ms alike) ends either at once.
void run_passes(asio::io_context& io, VitaPoller& poller)
{
    while (work.load()) {
        poller.start_pass();
        while (work.load() && !poller.in_pause())
            if (io.run_one() == 0)
                return;
        while (work.load() && poller.read_pending() && Clock::now() < poller.pause_end())
            io.run_one_until(poller.pause_end());
        const auto rest = poller.pause_end() - Clock::now();
        if (rest > Clock::duration::zero())
            pause_ms(std::chrono::ceil<std::chrono::milliseconds>(rest).count());
    }
}

} // namespace

std::chrono::milliseconds vita_pause_ms(long pauseMs)
{
    return wait_ms(pauseMs < kShortestPauseMs ? kShortestPauseMs : pauseMs);
}

std::chrono::milliseconds vita_read_deadline(long pauseMs)
{
    constexpr long kShortestMs = 15000;
    if (pauseMs <= kShortestMs / 3)
        return std::chrono::milliseconds(kShortestMs);
    // Three of the longest pauses are still one longest wait.
    return wait_ms(pauseMs > kLongestWaitMs / 3 ? kLongestWaitMs : 3LL * pauseMs);
}

void runVita(const HostSource& hostOf, int port, long timeoutMs, long pauseMs)
{
    // Run by this thread alone.
    asio::io_context io(1);
    VitaPoller poller(io, hostOf, port, timeoutMs, pauseMs);
    // Safe from any thread: run() returns at once, whatever is under way (a
    // pause, a connect or a read); a read still pending is dropped unheard.
    StopListener stop([&io] { io.stop(); });
    // Quick, on the thread that changed the discovery record; only while a
    // connect that went unanswered waits does it hand the poller anything.
    ChangeListener changes(static_cast<unsigned>(Change::discovery), [&io, &poller] {
        if (poller.watching_for_a_move())
            asio::post(io, [&poller] { poller.follow_if_moved(); });
    });
    run_passes(io, poller);
}

VitaRead on_newVitaMessage(TcpClient& client, const ReadResult& result)
{
    // A failed read has closed the connection already.
    if (result.success)
        client.disconnect();
    const auto record = result.success ? vita_record_from(result.buffer) : std::nullopt;
    if (!record)
        return VitaRead::lostLink;
    if (game_magic(*record) != kGameMagic && discovery_is_on())
        return VitaRead::notTheHandheld;
    store_record(*record);
    return VitaRead::stored;
}
