#pragma once

// A background program's log: one line per message with the local time in
// front, UTF-8, with the platform's file start and line ends
// (platform/append_file.h); control bytes and ill-formed parts of a message
// become "?" as on the status screen, so a message is always one line. When a line would take the file
// beyond its cap, the file becomes <path>.1 (replacing the one before) and a
// new one is started, so at most twice the cap is ever kept; where the
// older file cannot be replaced, the file is emptied instead.

#include <cstdint>
#include <mutex>
#include <string>

#include "core/output_sink.h"
#include "platform/append_file.h"

constexpr std::uint64_t kLogCapBytes = 1024 * 1024;

// message() may be called from any thread; the file is guarded by mutex_.
class LogFile : public OutputSink {
public:
    explicit LogFile(std::string path, std::uint64_t capBytes = kLogCapBytes);
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the log's folder when it is missing and opens the file for
    // appending; a log that a run before this one left full starts afresh.
    // False, with the reason in `error`, when it cannot.
    bool open(std::string& error);

    const std::string& path() const { return path_; }

    // Writes "YYYY-MM-DD hh:mm:ss " and `line`. A failed write is dropped:
    // there is nowhere else to report it.
    void message(const std::string& line) override;

private:
    void rotate_locked();
    // A new or emptied file starts with kTextFileStart.
    void begin_if_empty_locked();

    // Constant after construction.
    const std::string path_;
    const std::uint64_t capBytes_;

    std::mutex mutex_;
    AppendFile file_; // guarded by mutex_
};
