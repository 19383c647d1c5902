#include "console/console_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

struct ConsoleWriter::State {
    explicit State(bool terminal) : terminal(terminal) {}

    const bool terminal;

    // Protected by mutex.
    std::mutex mutex;
    std::condition_variable wake;     // something to write, or finishing
    std::condition_variable finished; // done became true
    std::optional<std::string> frame;
    std::deque<std::pair<StandardStream, std::string>> lines;
    bool finishing = false;
    bool done = false;

    // Touched only by the writing thread.
    std::string lastFrame;

    void draw(const std::string& text)
    {
        if (terminal) {
            console_clear_screen();
        } else {
            if (text == lastFrame)
                return;
            lastFrame = text;
        }
        write_standard_stream(StandardStream::output, text);
    }

    void run()
    {
        for (;;) {
            std::optional<std::string> nextFrame;
            std::deque<std::pair<StandardStream, std::string>> nextLines;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return frame || !lines.empty() || finishing; });
                if (!frame && lines.empty()) {
                    done = true;
                    finished.notify_all();
                    return;
                }
                nextFrame.swap(frame);
                nextLines.swap(lines);
            }
            if (nextFrame)
                draw(*nextFrame);
            for (const auto& [stream, line] : nextLines)
                write_standard_stream(stream, line);
        }
    }
};

ConsoleWriter::ConsoleWriter(bool terminal)
    : state_(std::make_shared<State>(terminal))
{
    thread_ = std::thread([state = state_] { state->run(); });
}

ConsoleWriter::~ConsoleWriter()
{
    if (thread_.joinable())
        finish(kDefaultGrace);
}

void ConsoleWriter::show_frame(std::string frame)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->frame = std::move(frame);
    }
    state_->wake.notify_one();
}

void ConsoleWriter::write_line(StandardStream stream, std::string line)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->lines.size() == kMaxLines)
            state_->lines.pop_front();
        state_->lines.emplace_back(stream, std::move(line) + "\n");
    }
    state_->wake.notify_one();
}

bool ConsoleWriter::finish(std::chrono::milliseconds grace)
{
    bool done = false;
    if (!thread_.joinable()) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->done;
    }
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->finishing = true;
        state_->wake.notify_one();
        done = state_->finished.wait_for(lock, grace, [this] { return state_->done; });
        if (!done) {
            // Nothing more is written once the stuck write returns.
            state_->frame.reset();
            state_->lines.clear();
        }
    }
    if (done)
        thread_.join();
    else
        thread_.detach();
    return done;
}
