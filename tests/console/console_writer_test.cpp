#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/console_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Standard output sent to a file for the life of this object, as when the
// program's output goes to a file or the journal.
class OutputToFile {
public:
    explicit OutputToFile(const std::string& path)
        : path_(path), saved_(dup(STDOUT_FILENO))
    {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~OutputToFile()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

    // Waits until the file ends with `text`; false after a generous deadline.
    bool wait_ends_with(const std::string& text) const
    {
        return testsupport::wait_until([&] {
            const std::string written = testsupport::read_file(path_);
            return written.size() >= text.size()
                && written.compare(written.size() - text.size(), text.size(), text) == 0;
        });
    }

private:
    std::string path_;
    int saved_;
};

// Off a terminal a frame equal to the last one written is not written
// again, whatever lines came after it; one equal to an older frame is.
TEST(ConsoleWriter, OffATerminalWritesAFrameOnlyWhenItDiffersFromTheLast)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/out";
    bool finished = false;
    bool firstWritten = false, secondWritten = false;
    {
        OutputToFile output(path);
        ConsoleWriter writer(false);
        writer.show_frame("A\n");
        firstWritten = output.wait_ends_with("A\n");
        writer.show_frame("A\n");
        writer.write_line(StandardStream::output, "x");
        writer.show_frame("A\n");
        writer.show_frame("B\n");
        secondWritten = output.wait_ends_with("B\n");
        writer.show_frame("A\n");
        finished = writer.finish(std::chrono::seconds(10));
    }
    EXPECT_TRUE(firstWritten);
    EXPECT_TRUE(secondWritten);
    EXPECT_TRUE(finished);
    EXPECT_EQ(testsupport::read_file(path), "A\nx\nB\nA\n");
}

} // namespace

namespace {

std::size_t thread_count()
{
    const std::string status = testsupport::read_file("/proc/self/status");
    const std::size_t at = status.find("\nThreads:");
    return at == std::string::npos ? 0 : std::stoul(status.substr(at + 9));
}

// A stream nothing is written to (standard error of a quiet run) costs no
// thread; the first line starts one, and it is written. (The sanitizers may
// add a thread of their own with the first one started.)
TEST(ConsoleWriter, StartsItsThreadWithTheFirstTextOnly)
{
    testsupport::TempDir dir;
    std::size_t before = 0, constructed = 0, writing = 0, beforeQuiet = 0, afterQuiet = 0;
    bool written = false, finished = false, quietFinished = false;
    {
        const OutputToFile output(dir.path() + "/out");
        before = thread_count();
        ConsoleWriter writer(false);
        constructed = thread_count();
        writer.write_line(StandardStream::output, "first");
        writing = thread_count();
        written = output.wait_ends_with("first\n");
        finished = writer.finish(std::chrono::seconds(20));

        beforeQuiet = thread_count();
        ConsoleWriter quiet(false);
        quietFinished = quiet.finish(std::chrono::seconds(20));
        afterQuiet = thread_count();
    }
    EXPECT_EQ(constructed, before);
    EXPECT_GT(writing, before);
    EXPECT_TRUE(written);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(quietFinished);
    EXPECT_EQ(afterQuiet, beforeQuiet);
}

} // namespace
