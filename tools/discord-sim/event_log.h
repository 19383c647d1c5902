#pragma once

// The --log file: one JSON object per line, written and flushed at once,
// each with "time_ms" (milliseconds since the Unix epoch) and "event".

#include <cstdio>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

class EventLog {
public:
    using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens (appends to) `path`; false when it cannot.
    bool open(const std::string& path);

    // Writes one line for `event`; `members` adds the event's own members
    // to the object. Does nothing without an open file.
    template <typename AddMembers>
    void write(const char* event, AddMembers members)
    {
        if (!file_)
            return;
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        begin(writer, event);
        members(writer);
        writer.EndObject();
        finish(buffer);
    }

private:
    static void begin(Writer& writer, const char* event);
    void finish(const rapidjson::StringBuffer& buffer);

    std::FILE* file_ = nullptr;
};

// Writes `key` with the string `value` (already valid UTF-8).
void put_string(EventLog::Writer& writer, const char* key, const std::string& value);
