// Text pieces that several reports share.
#pragma once

#include <chrono>
#include <string>

namespace harness {

// "SIGINT", "SIGTERM" or "signal N".
std::string signal_name(int signal_number);

// Seconds with `decimals` digits after the point, as the reports show durations.
std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals);

}  // namespace harness
