// The background program's log file, under wine: its lines, its cap and its
// rotation, in a temporary folder.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <windows.h>

#include "support/temp_dir.h"
#include "core/log_file.h"

namespace {

using testsupport::read_file;

// The UTF-8 byte order mark, by which Notepad before Windows 10 (1903)
// tells UTF-8 from the ANSI code page.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The lines of a log file, which begins with the byte order mark.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    if (text.rfind(kByteOrderMark, 0) != 0)
        lines.push_back("<no byte order mark>");
    for (std::size_t at = lines.empty() ? kByteOrderMark.size() : 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CRLF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// "YYYY-MM-DD hh:mm:ss " in front of each line.
bool has_time_stamp(const std::string& line)
{
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    return true;
}

std::string message_of(const std::string& line)
{
    return line.substr(20);
}

struct Log {
    testsupport::TempDir dir;
    std::string path = dir.path() + "\\Orvantel\\orvantel.log";
    std::string older = path + ".1";
};

TEST(LogFile, CreatesItsFolderAndWritesOneStampedLinePerMessage)
{
    Log log;
    LogFile file(log.path);
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    file.message("Started");
    file.message("Tooltip: Playing: Caf\xC3\xA9");
    // Whatever a message holds, it stays one line.
    file.message("vitaIP\r\nforged line\x1b[2J\xC3");

    const auto lines = lines_of(read_file(log.path));
    ASSERT_EQ(lines.size(), 3u) << read_file(log.path);
    for (const std::string& line : lines)
        EXPECT_TRUE(has_time_stamp(line)) << line;
    EXPECT_EQ(message_of(lines[0]), "Started");
    EXPECT_EQ(message_of(lines[1]), "Tooltip: Playing: Caf\xC3\xA9");
    EXPECT_EQ(message_of(lines[2]), "vitaIP??forged line?[2J?");
}

// One byte order mark, at the start of each file the log begins: a new
// file, the file that follows a rotation and a file that had to be emptied.
TEST(LogFile, EachFileBeginsWithOneByteOrderMark)
{
    constexpr std::uint64_t cap = 200;
    Log log;
    {
        LogFile file(log.path, cap);
        std::string error;
        ASSERT_TRUE(file.open(error)) << error;
        EXPECT_EQ(read_file(log.path), kByteOrderMark);
        for (int i = 0; i < 6; ++i)
            file.message("filling the first file.");
    }
    ASSERT_EQ(read_file(log.older).rfind(kByteOrderMark, 0), 0u);
    EXPECT_EQ(read_file(log.older).find(kByteOrderMark, 1), std::string::npos);
    EXPECT_EQ(read_file(log.path).rfind(kByteOrderMark, 0), 0u);

    // The next run appends without another.
    LogFile next(log.path, cap);
    std::string error;
    ASSERT_TRUE(next.open(error));
    next.message("next run");
    EXPECT_EQ(read_file(log.path).find(kByteOrderMark, 1), std::string::npos);

    // An older file that cannot be replaced: the log is emptied and begun again.
    const HANDLE held = CreateFileA(log.older.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int i = 0; i < 6; ++i)
        next.message("more lines while it is held.");
    CloseHandle(held);
    const std::string emptied = read_file(log.path);
    EXPECT_EQ(emptied.rfind(kByteOrderMark, 0), 0u) << emptied;
    EXPECT_EQ(emptied.find(kByteOrderMark, 1), std::string::npos) << emptied;
}

TEST(LogFile, AppendsToTheLogOfTheRunBefore)
{
    Log log;
    {
        LogFile first(log.path);
        std::string error;
        ASSERT_TRUE(first.open(error));
        first.message("first run");
    }
    LogFile second(log.path);
    std::string error;
    ASSERT_TRUE(second.open(error));
    second.message("second run");
    const auto lines = lines_of(read_file(log.path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(message_of(lines[0]), "first run");
    EXPECT_EQ(message_of(lines[1]), "second run");
}

TEST(LogFile, KeepsTheCapAndOneOlderFile)
{
    constexpr std::uint64_t cap = 300;
    Log log;
    LogFile file(log.path, cap);
    std::string error;
    ASSERT_TRUE(file.open(error));
    // 42 bytes a line with stamp and CRLF: seven fit under the cap.
    for (int i = 0; i < 40; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "line %02d of the test.", i);
        file.message(line);
        ASSERT_LE(read_file(log.path).size(), cap) << i;
        ASSERT_LE(read_file(log.older).size(), cap) << i;
    }
    const auto current = lines_of(read_file(log.path));
    const auto older = lines_of(read_file(log.older));
    ASSERT_FALSE(current.empty());
    ASSERT_EQ(older.size(), 7u);
    // The newest line is in the log, the ones before it in the older file,
    // with nothing lost between them.
    EXPECT_EQ(message_of(current.back()), "line 39 of the test.");
    EXPECT_EQ(message_of(older.back()), "line " + std::to_string(39 - current.size()) + " of the test.");
}

TEST(LogFile, AFullLogFromTheRunBeforeIsRotatedAtOnce)
{
    Log log;
    const std::string full(kLogCapBytes, 'x');
    {
        LogFile seed(log.path);
        std::string error;
        ASSERT_TRUE(seed.open(error));
    }
    HANDLE seeded = CreateFileA(log.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(seeded, full.data(), static_cast<DWORD>(full.size()), &written, nullptr);
    CloseHandle(seeded);

    LogFile file(log.path);
    std::string error;
    ASSERT_TRUE(file.open(error));
    file.message("new run");
    EXPECT_EQ(read_file(log.older), full);
    const auto lines = lines_of(read_file(log.path));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(message_of(lines[0]), "new run");
}

TEST(LogFile, KeepsTheCapWhenTheOlderFileCannotBeReplaced)
{
    constexpr std::uint64_t cap = 200;
    Log log;
    LogFile file(log.path, cap);
    std::string error;
    ASSERT_TRUE(file.open(error));
    for (int i = 0; i < 6; ++i)
        file.message("filling the first file.");
    ASSERT_FALSE(read_file(log.older).empty());
    // Held without sharing, as some editors and backup tools do.
    const HANDLE held = CreateFileA(log.older.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (int i = 0; i < 20; ++i) {
        file.message("more lines while it is held.");
        EXPECT_LE(read_file(log.path).size(), cap) << i;
    }
    CloseHandle(held);
    EXPECT_EQ(message_of(lines_of(read_file(log.path)).back()), "more lines while it is held.");
}

TEST(LogFile, LinesFromSeveralThreadsStayWhole)
{
    Log log;
    LogFile file(log.path);
    std::string error;
    ASSERT_TRUE(file.open(error));
    constexpr int threads = 4;
    constexpr int perThread = 200;
    const std::string body(60, 'b');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                file.message(std::to_string(t) + body);
        });
    for (auto& writer : writers)
        writer.join();
    const auto lines = lines_of(read_file(log.path));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    for (const std::string& line : lines) {
        ASSERT_TRUE(has_time_stamp(line)) << line;
        ASSERT_EQ(message_of(line).substr(1), body) << line;
    }
}

TEST(LogFile, AFolderThatCannotBeMadeIsAnError)
{
    testsupport::TempDir dir;
    // A file where the folder should be.
    const std::string blocker = dir.write_file("Orvantel", "not a folder");
    LogFile file(blocker + "\\orvantel.log");
    std::string error;
    EXPECT_FALSE(file.open(error));
    EXPECT_FALSE(error.empty());
}

} // namespace
