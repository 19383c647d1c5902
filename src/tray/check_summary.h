#pragma once

// What "Check setup" tells the user where they look (a desktop
// notification, a small window) once `orvantel --check` has ended: a title
// with the verdict and the lines that matter, from the report's lines
// ("ok       …", "problem  …", "         …"). The whole report is in the
// log. Pure, for both trays.

#include <cstddef>
#include <string>

// How long a check may take before it is ended, and how much of its report
// the log takes.
constexpr long kCheckSetupLimitMs = 60000;
constexpr std::size_t kCheckReportCapBytes = 64 * 1024;

struct CheckSummary {
    std::string title; // "Check setup: 2 problems found"
    std::string body;  // the problems, each with its explaining lines; or what was found right
};

// `report` is what the check wrote; `status` its exit status.
CheckSummary summarize_check(const std::string& report, int status);

// For a check that was stopped at its time limit of `limitSeconds`.
CheckSummary check_took_too_long(int limitSeconds);

// For a check that could not be started, for `why`.
CheckSummary check_not_started(const std::string& why);
