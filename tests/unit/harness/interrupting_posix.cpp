/*
 * Sends real signals to a background run and pairs each with the exit expected of it.
 */
#include "interrupting.hpp"

#include <signal.h>

#include <gtest/gtest.h>

namespace interrupting {
namespace {

// The signal is a template argument so that each instance fits the plain function pointer in
// Interrupt.
template <int signal_number>
void send_signal(const demo::BackgroundProcess& run) {
    ASSERT_EQ(::kill(run.pid(), signal_number), 0);
}

template <int signal_number>
Interrupt by_signal(const char* name, const char* signal_name) {
    // Expects a normal exit, not death by signal: SIGINT, 2, gives 130.
    return {name, signal_name, &send_signal<signal_number>, {128 + signal_number, std::nullopt}};
}

}  // namespace

std::vector<Interrupt> interrupts() {
    // The report names the signals it has words for.
    return {by_signal<SIGINT>("sigint", "SIGINT"), by_signal<SIGTERM>("sigterm", "SIGTERM"),
            by_signal<SIGHUP>("sighup", "SIGHUP"), by_signal<SIGQUIT>("sigquit", "SIGQUIT")};
}

void prepare() {}

}  // namespace interrupting
