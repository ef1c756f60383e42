// The fault signals POSIX names, which Linux and the other POSIX systems share.
#include <array>
#include <csignal>

#include "platform/named_signals.hpp"
#include "platform/signal_facts.hpp"

namespace platform {

bool is_fault_signal(int signal_number) {
    constexpr std::array faults{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
    return is_among(faults, signal_number);
}

}  // namespace platform
