/*
 * Turns signal numbers and durations into text for people to read.
 */
#include "harness/wording.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace harness {

std::string signal_name(int signal_number) {
    // The abbreviation comes without its prefix, "INT" for SIGINT, and is null for a number that
    // has none.
    if (const char* abbreviation = sigabbrev_np(signal_number)) {
        return "SIG" + std::string(abbreviation);
    }
    return "signal " + std::to_string(signal_number);
}

std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals) {
    double seconds = std::chrono::duration<double>(duration).count();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, seconds);
    return buffer;
}

}  // namespace harness
