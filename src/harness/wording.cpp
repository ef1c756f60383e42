/*
 * Turns signal numbers and durations into the text that messages show.
 */
#include "harness/wording.hpp"

#include <cstdio>

#include "platform/signal_facts.hpp"

namespace harness {

std::string signal_name(int signal_number) {
    std::string name = platform::signal_name(signal_number);
    return name.empty() ? "signal " + std::to_string(signal_number) : name;
}

std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals) {
    double seconds = std::chrono::duration<double>(duration).count();
    char buffer[64];
    // The duration is rounded to the digits asked for: 1500 ms with two decimals gives "1.50".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, seconds);
    return buffer;
}

}  // namespace harness
