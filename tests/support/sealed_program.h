#pragma once

// Test support: a program run in a sealed directory. The directory is its
// working directory, its home and every XDG base directory, so that nothing
// outside (a real Discord client, the user's launch handlers or state) is
// read or written; a stand-in xdg-mime that does nothing is first in PATH.

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace testsupport {

// Options that run `program` (by default this tree's orvantel) in `dir`.
// `prefix` runs it under another program, such as a tracer.
ProcessOptions sealed_program(const TempDir& dir, const std::string& program = bin_path("orvantel"),
                              const std::vector<std::string>& prefix = {});

// An orvantel.ini with the four keys of [General], and `more` lines after
// them in the same section.
std::string ini_text(const std::string& vitaIP, const std::string& appID, long updateTimer, long vitaTimeout,
                     const std::string& more = "");

} // namespace testsupport
