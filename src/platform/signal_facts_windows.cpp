// The signals of Windows' C library: C's own and the console's SIGBREAK. A crash of a
// Windows program is an exception code in its exit status, raised as a signal only
// inside the program itself.
#include <array>
#include <csignal>

#include "platform/named_signals.hpp"
#include "platform/signal_facts.hpp"

namespace platform {
namespace {

constexpr NamedSignal named_signals[] = {
    {SIGABRT, "SIGABRT"}, {SIGBREAK, "SIGBREAK"}, {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},
    {SIGINT, "SIGINT"},   {SIGSEGV, "SIGSEGV"},   {SIGTERM, "SIGTERM"},
};

}  // namespace

std::string signal_name(int signal_number) {
    return name_in(named_signals, signal_number);
}

bool is_fault_signal(int signal_number) {
    constexpr std::array faults{SIGSEGV, SIGILL, SIGFPE, SIGABRT};
    return is_among(faults, signal_number);
}

}  // namespace platform
