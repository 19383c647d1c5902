#pragma once

// The tray program's log: $XDG_STATE_HOME/orvantel/orvantel-tray.log
// (~/.local/state/orvantel/ by default), one line per message with the local
// time in front, UTF-8; control bytes and ill-formed parts of a message
// become "?" as on the status screen, so a message is always one line.
// When a line would take the file beyond its cap, the file becomes
// orvantel-tray.log.1 (replacing the one before) and a new one is started,
// so at most twice the cap is ever kept.

#include <cstdint>
#include <mutex>
#include <string>

#include "core/output_sink.h"

constexpr std::uint64_t kLogCapBytes = 1024 * 1024;

// The log's place; empty when no state directory can be named (no HOME).
std::string default_log_path();

// message() may be called from any thread; the file is guarded by mutex_.
class LogFile : public OutputSink {
public:
    explicit LogFile(std::string path, std::uint64_t capBytes = kLogCapBytes);
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the log's folder when it is missing and opens the file for
    // appending. False, with the reason in `error`, when it cannot.
    bool open(std::string& error);

    const std::string& path() const { return path_; }

    // Writes "YYYY-MM-DD hh:mm:ss " and `line`. A failed write is dropped:
    // there is nowhere else to report it.
    void message(const std::string& line) override;

private:
    bool open_locked(std::string& error);
    void rotate_locked();

    // Constant after construction.
    const std::string path_;
    const std::uint64_t capBytes_;

    std::mutex mutex_;
    int fd_ = -1;            // guarded by mutex_
    std::uint64_t size_ = 0; // guarded by mutex_
};
