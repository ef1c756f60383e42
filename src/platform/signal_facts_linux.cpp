#include <csignal>
#include <cstring>

#include "platform/signal_facts.hpp"

namespace platform {

// The fault signals are those of signal_faults_posix.cpp.
std::string signal_name(int signal_number) {
    if (const char* abbreviation = sigabbrev_np(signal_number)) {
        return "SIG" + std::string(abbreviation);
    }
    return {};
}

}  // namespace platform
