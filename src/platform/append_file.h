#pragma once

// A file kept open for appending lines to (append_file_posix.cpp,
// append_file_win.cpp), and the two things a log does around it. Paths are
// UTF-8 on every platform.

#include <cstdint>
#include <string>

// Not thread-safe: its owner guards it.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for appending, creating it, and emptied first with
    // `emptied`; false with the reason in `error`. Linux: readable by the
    // user alone; a link or anything but a regular file in its place is
    // refused, never waited on. Windows: shared for reading and for deleting
    // and renaming, so an editor showing the file never holds up a rename.
    bool open(const std::string& path, bool emptied, std::string& error);
    bool is_open() const { return handle_ != kClosed; }
    // Bytes in the file: those it held when opened and those written since.
    std::uint64_t size() const { return size_; }
    // Appends `bytes`; what could not be written is dropped.
    void write(const std::string& bytes);
    // Waits until what was written is on the disk; false when it is not.
    bool sync();
    void close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed; // a descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
};

// Renames `path` to `replaced`, replacing a file there; false when it cannot.
bool rename_replacing(const std::string& path, const std::string& replaced);

// The local time as "YYYY-MM-DD hh:mm:ss ".
std::string local_time_stamp();

// `seconds` since 1970 (UTC) in local time, as "YYYY-MM-DD hh:mm"; "?"
// when it cannot be told.
std::string local_minute_text(std::int64_t seconds);

// How a line of a text file ends here: "\r\n" on Windows, "\n" elsewhere.
extern const char* const kTextLineEnd;
// What a UTF-8 text file begins with here: on Windows the byte order mark,
// without which Notepad before Windows 10 (1903) reads the file in the ANSI
// code page; nothing elsewhere.
extern const char* const kTextFileStart;
