#include "console/console_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

// What waits to be written, in the order it was handed over. At most one
// entry is a frame; a newer frame takes its text and keeps its place.
struct Entry {
    bool frame = false;
    StandardStream stream = StandardStream::output;
    std::string text;
};

struct ConsoleWriter::State {
    explicit State(bool terminal) : terminal(terminal) {}

    const bool terminal;

    // Protected by mutex.
    std::mutex mutex;
    std::condition_variable wake;     // something to write, or finishing
    std::condition_variable finished; // done became true
    std::deque<Entry> waiting;
    std::size_t lines = 0; // entries in `waiting` that are not the frame
    bool started = false;
    bool finishing = false;
    bool done = false;
    std::string lastFrame; // off a terminal: the frame last taken to be written

    void draw(const std::string& text)
    {
        if (terminal)
            console_draw_frame(text);
        else
            write_standard_stream(StandardStream::output, text);
    }

    void run()
    {
        for (;;) {
            std::deque<Entry> next;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !waiting.empty() || finishing; });
                if (waiting.empty()) {
                    done = true;
                    finished.notify_all();
                    return;
                }
                next.swap(waiting);
                lines = 0;
                const auto frame = std::find_if(next.begin(), next.end(), [](const Entry& e) { return e.frame; });
                if (!terminal && frame != next.end())
                    lastFrame = frame->text;
            }
            for (const Entry& entry : next) {
                if (entry.frame)
                    draw(entry.text);
                else
                    write_standard_stream(entry.stream, entry.text);
            }
        }
    }
};

ConsoleWriter::ConsoleWriter(bool terminal) : state_(std::make_shared<State>(terminal)) {}

ConsoleWriter::~ConsoleWriter()
{
    if (!finishCalled_)
        finish(kDefaultGrace);
}

void ConsoleWriter::start_if_idle()
{
    if (state_->started)
        return;
    state_->started = true;
    // It waits for the mutex held here before it looks at what waits.
    thread_ = std::thread([state = state_] { state->run(); });
}

void ConsoleWriter::show_frame(std::string frame)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& waiting = state_->waiting;
        const auto waitingFrame = std::find_if(waiting.begin(), waiting.end(), [](const Entry& e) { return e.frame; });
        // Off a terminal a pipe or file gets each frame once: one equal to
        // the frame written last (or being written) takes the place of a
        // newer one still waiting, and needs no wake-up.
        if (!state_->terminal && frame == state_->lastFrame) {
            if (waitingFrame != waiting.end())
                waiting.erase(waitingFrame);
            return;
        }
        if (waitingFrame != waiting.end())
            waitingFrame->text = std::move(frame);
        else
            waiting.push_back(Entry{true, StandardStream::output, std::move(frame)});
        start_if_idle();
    }
    state_->wake.notify_one();
}

void ConsoleWriter::write_line(StandardStream stream, std::string line)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& waiting = state_->waiting;
        if (state_->lines == kMaxLines) {
            waiting.erase(std::find_if(waiting.begin(), waiting.end(), [](const Entry& e) { return !e.frame; }));
            --state_->lines;
        }
        waiting.push_back(Entry{false, stream, std::move(line) + "\n"});
        ++state_->lines;
        start_if_idle();
    }
    state_->wake.notify_one();
}

bool ConsoleWriter::finish(std::chrono::milliseconds grace)
{
    bool done = false;
    if (finishCalled_) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->done;
    }
    finishCalled_ = true;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->finishing = true;
        // Nothing was ever written: there is no thread to end, and nothing
        // may start one now.
        if (!state_->started) {
            state_->started = true;
            state_->done = true;
            return true;
        }
        state_->wake.notify_one();
        done = state_->finished.wait_for(lock, grace, [this] { return state_->done; });
        if (!done) {
            // Nothing more is written once the stuck write returns.
            state_->waiting.clear();
            state_->lines = 0;
        }
    }
    if (done)
        thread_.join();
    else
        thread_.detach();
    return done;
}
