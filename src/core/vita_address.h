#pragma once

// The handheld's address as the vitaIP key gives it.

#include <string>

struct VitaAddress {
    std::string host;
    std::string port; // a port written after the host, in decimal digits; empty: none
};

// Splits `vitaIP`: "[::1]" is the IPv6 address ::1; a port after the host
// ("192.168.0.5:51966", "[::1]:1234") is split off, since the handheld's
// port is fixed. Anything else, a bare IPv6 address too, is the host as
// written.
VitaAddress split_vita_address(const std::string& vitaIP);
