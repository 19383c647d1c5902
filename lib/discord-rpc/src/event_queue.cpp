#include "event_queue.h"

namespace discord_ipc {

void EventQueue::push(Event event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.size() == kMaxPending)
            events_.pop_front();
        events_.emplace_back(++lastNumber_, std::move(event));
    }
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (wake_)
        wake_(wakeContext_);
}

void EventQueue::set_wake(void (*wake)(void*), void* context)
{
    std::lock_guard<std::mutex> lock(wakeMutex_);
    wake_ = wake;
    wakeContext_ = context;
}

uint64_t EventQueue::last_number()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastNumber_;
}

std::optional<Event> EventQueue::take_oldest(uint64_t upTo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty() || events_.front().first > upTo)
        return std::nullopt;
    Event event = std::move(events_.front().second);
    events_.pop_front();
    return event;
}

void EventQueue::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

} // namespace discord_ipc
