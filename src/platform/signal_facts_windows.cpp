// The signals of Windows' C library: C's own and the console's SIGBREAK. A crash of a
// Windows program is an exception code in its exit status, raised as a signal only
// inside the program itself.
#include <csignal>

#include "platform/signal_facts.hpp"

namespace platform {
namespace {

struct Named {
    int number;
    const char* name;
};

constexpr Named named_signals[] = {
    {SIGABRT, "SIGABRT"}, {SIGBREAK, "SIGBREAK"}, {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},
    {SIGINT, "SIGINT"},   {SIGSEGV, "SIGSEGV"},   {SIGTERM, "SIGTERM"},
};

}  // namespace

std::string signal_name(int signal_number) {
    for (const Named& signal : named_signals) {
        if (signal.number == signal_number) {
            return signal.name;
        }
    }
    return {};
}

bool is_fault_signal(int signal_number) {
    for (int fault : {SIGSEGV, SIGILL, SIGFPE, SIGABRT}) {
        if (signal_number == fault) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
