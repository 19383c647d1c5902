#pragma once

// One line of the setup check's report, and how it is written.

#include <functional>
#include <string>

// A finding is `ok` or a `problem`; a `detail` line is neither (a place
// tried, a reminder) and only explains.
enum class Verdict { ok, problem, detail };

struct CheckLine {
    Verdict verdict;
    std::string text; // already safe for a terminal
};

// Receives each line as soon as it is known, so a slow step shows what came
// before it.
using CheckReport = std::function<void(const CheckLine&)>;

// "ok       text", "problem  text" or "         text", without a line end.
std::string format_check_line(const CheckLine& line);
