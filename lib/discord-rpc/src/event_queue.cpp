#include "event_queue.h"

namespace discord_ipc {

void EventQueue::push(Event event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.size() == kMaxPending)
        events_.pop_front();
    events_.push_back(std::move(event));
}

std::deque<Event> EventQueue::take_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<Event> taken;
    taken.swap(events_);
    return taken;
}

void EventQueue::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

} // namespace discord_ipc
