#pragma once

// sd-bus and sd-event call back through C frames, which an exception must
// never cross: each callback's body runs through guarded(), which turns
// one (no memory, no thread to be had) into a line in the log and an error
// return; sd-bus then answers the call with an error and the loop goes on.

#include <cerrno>
#include <exception>
#include <string>

#include "core/output_sink.h"

inline void note_callback_failure(const char* what) noexcept
{
    try {
        post_message(std::string("A bus call failed: ") + what);
    } catch (...) {
        // With no memory left even the line is lost; the error return stays.
    }
}

template <typename Body>
int guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& error) {
        note_callback_failure(error.what());
    } catch (...) {
        note_callback_failure("unknown error");
    }
    return -ENOMEM;
}
