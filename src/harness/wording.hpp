// The words reports and messages share for a signal and a duration.
#pragma once

#include <chrono>
#include <string>

namespace harness {

// The signal's name ("SIGINT", "SIGABRT"), or "signal N" for one without a name.
std::string signal_name(int signal_number);

// Seconds with `decimals` digits after the point, as the reports show durations.
std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals);

}  // namespace harness
