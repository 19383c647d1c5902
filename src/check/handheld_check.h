#pragma once

// The setup check's part for the handheld: one exchange with a pinned
// vitaIP, or with vitaIP=auto one sweep of the networks discovery would
// search, followed by an exchange with each handheld that answered.

#include "check/check_line.h"
#include "core/config.h"

void check_handheld(const Config& config, const CheckReport& report);
