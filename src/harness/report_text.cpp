/*
 * Words signals and durations for the reports.
 */
#include "harness/report_text.hpp"

#include <csignal>
#include <cstdio>

namespace harness {

std::string signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal " + std::to_string(signal_number);
    }
}

std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals) {
    double seconds = std::chrono::duration<double>(duration).count();
    char buffer[64];
    // The precision comes from the argument: 1234 ms with two decimals gives "1.23". snprintf cuts
    // anything longer than the buffer instead of overrunning it.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, seconds);
    return buffer;
}

}  // namespace harness
