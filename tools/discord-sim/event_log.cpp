#include "event_log.h"

#include <chrono>

EventLog::~EventLog()
{
    if (file_)
        std::fclose(file_);
}

bool EventLog::open(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void EventLog::begin(Writer& writer, const char* event)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    writer.StartObject();
    writer.Key("time_ms");
    writer.Int64(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    writer.Key("event");
    writer.String(event);
}

void EventLog::finish(const rapidjson::StringBuffer& buffer)
{
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

void put_string(EventLog::Writer& writer, const char* key, const std::string& value)
{
    writer.Key(key);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}
