#pragma once

// Finding the handheld on the LAN (vitaIP=auto) and following it when its
// address changes.
//
// The discovery thread owns every probe and the state file. It first tries
// the address found last (the state file), then the addresses the neighbour
// table maps to the hardware address found last, then sweeps the LAN's
// networks (probe_sweep.h). The first handheld found is published at once
// as `discovery.host`; a sweep that was running goes on in the background
// and names every handheld it found when there are several. Afterwards it
// watches `vitaMisses`: after every failed pass it looks the hardware
// address up in the neighbour table, after kMissesBeforeSweep failed passes
// in a row it sweeps again, backing off (backoff.h) while the handheld stays
// away. At most one sweep runs at a time, and none ever holds up the
// poller, the screen or the stop.

#include <string>

// True when `vitaIP` asks for discovery: "auto" in any letter case.
bool discovery_requested(const std::string& vitaIP);

// Marks discovery on in the shared records, with the networks it will
// search (asking the system, sending nothing); called by the root before
// the worker threads start, so the first frame already names them.
void announce_discovery();

// The discovery thread's body: runs until `work` is false; a stop ends it
// at once, whatever probes are in flight. `pauseMs` is the poller's pause:
// discovery looks at the poller's passes once per pause.
void runDiscovery(long pauseMs);

// The handheld poller's host source with discovery on: the address in use,
// waiting until discovery knows one or the program stops (then empty).
std::string discovered_host();
