#pragma once

#include <chrono>

// How long discovery waits before the next sweep after `emptySweeps` sweeps
// in a row found no handheld at a new address: none after none, 30 s after
// the first, then 55 s, where it stays while the handheld is away, so that
// a handheld waking at a new address is found, and shown, within a minute
// however long it slept.
std::chrono::seconds sweep_backoff(unsigned emptySweeps);
