#include "rook/termination_signal.hpp"

#include <csignal>

namespace rook::termination {
namespace {

volatile std::sig_atomic_t termination_requested = 0;

extern "C" void record_termination(int) {
    termination_requested = 1;
}

}  // namespace

void install_handler() {
    struct sigaction action {};
    action.sa_handler = record_termination;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait must return so the request is noticed.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool requested() {
    return termination_requested != 0;
}

}  // namespace rook::termination
