// Requests to end this process (a termination request, Ctrl-C) recorded rather than
// fatal, for a program that winds down by itself and releases what it claimed. Once
// recording, a request sets the one flag below, the one piece of process-wide
// mutable state, and cuts short the wait in progress, so that loops notice it soon.
//
// Back ends: the POSIX one records SIGTERM and SIGINT by a handler that only sets the
// flag, installed without SA_RESTART so that a blocking call returns with EINTR.
#pragma once

#include <chrono>

namespace platform {

// From now on, records termination requests instead of ending the process.
void record_termination_requests();

// Whether a termination request was recorded.
bool termination_requested();

// Sleeps for `limit`, or less when a termination request (on POSIX systems any
// handled signal) arrives meanwhile.
void sleep_unless_asked_to_end(std::chrono::milliseconds limit);

}  // namespace platform
