#include <csignal>
#include <cstring>

#include "platform/signal_facts.hpp"

namespace platform {

std::string signal_name(int signal_number) {
    if (const char* abbreviation = sigabbrev_np(signal_number)) {
        return "SIG" + std::string(abbreviation);
    }
    return {};
}

bool is_fault_signal(int signal_number) {
    for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP}) {
        if (signal_number == fault) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
