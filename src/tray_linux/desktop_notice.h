#pragma once

// A desktop notification (org.freedesktop.Notifications on the session
// bus), for what the user must see without opening the log: the setup
// check's result, a log that cannot be opened, a start that failed. A
// desktop without a notification server gets none; the log has every
// notice too.

#include <string>

#include <systemd/sd-bus.h>

// Asks the server on `bus` to show `summary` and `body` (plain text, line
// breaks kept); returns at once. A server that is missing or refuses is one
// line in the log. On the bus loop's thread.
void show_desktop_notice(sd_bus* bus, const std::string& summary, const std::string& body);

// The same on a connection of its own, waiting (a few seconds at most) for
// the server's answer: for a program that ends right after. False, with
// the reason, when no notification was shown.
bool show_desktop_notice_now(const std::string& summary, const std::string& body, std::string& error);
