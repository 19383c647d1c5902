#pragma once

// Test support that builds for every platform: temporary directories and
// whole-file reads.

#include <string>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `text` to path()/name, creating or replacing it.
    std::string write_file(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The whole content of a file, or empty when it cannot be read.
std::string read_file(const std::string& path);

} // namespace testsupport
