#include "core/log_file.h"

#include <cstring>

#include "core/terminal_text.h"
#include "platform/files.h"

namespace {

std::string folder_of(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

LogFile::LogFile(std::string path, std::uint64_t capBytes) : path_(std::move(path)), capBytes_(capBytes) {}

bool LogFile::open(std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string folder = folder_of(path_);
    if (!folder.empty() && !make_directories(folder)) {
        error = "its folder cannot be made";
        return false;
    }
    if (!file_.open(path_, false, error))
        return false;
    begin_if_empty_locked();
    if (file_.size() >= capBytes_)
        rotate_locked();
    return file_.is_open();
}

void LogFile::rotate_locked()
{
    file_.close();
    const bool moved = rename_replacing(path_, path_ + ".1");
    std::string ignored;
    file_.open(path_, !moved, ignored);
    begin_if_empty_locked();
}

void LogFile::begin_if_empty_locked()
{
    if (file_.is_open() && file_.size() == 0)
        file_.write(kTextFileStart);
}

void LogFile::message(const std::string& line)
{
    // terminal_safe: a value from the configuration or the network could
    // otherwise start a line of its own or carry control bytes.
    const std::string text = local_time_stamp() + terminal_safe(line) + kTextLineEnd;
    std::lock_guard<std::mutex> lock(mutex_);
    // A file that holds no line yet takes even a line beyond the cap.
    if (file_.is_open() && file_.size() > std::strlen(kTextFileStart) && file_.size() + text.size() > capBytes_)
        rotate_locked();
    file_.write(text);
}
