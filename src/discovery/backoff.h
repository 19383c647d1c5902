#pragma once

#include <chrono>

// How long discovery waits before the next sweep after `emptySweeps` sweeps
// in a row found no handheld at a new address: none after none, then 30 s,
// doubling up to 10 minutes, where it stays while the handheld is away.
std::chrono::seconds sweep_backoff(unsigned emptySweeps);
