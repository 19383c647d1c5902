#include "stop_signal.h"

namespace discord_ipc {

void StopSignal::request()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_ = true;
    }
    changed_.notify_all();
}

bool StopSignal::requested() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}

bool StopSignal::wait_for(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return requested_; });
}

} // namespace discord_ipc
