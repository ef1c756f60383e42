#include <poll.h>
#include <signal.h>

#include <csignal>

#include "platform/termination_requests.hpp"

namespace platform {
namespace {

volatile std::sig_atomic_t termination_requested_flag = 0;

extern "C" void record_termination(int) {
    termination_requested_flag = 1;
}

}  // namespace

void record_termination_requests() {
    struct sigaction action {};
    action.sa_handler = record_termination;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait must return so the request is noticed.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool termination_requested() {
    return termination_requested_flag != 0;
}

// poll with no descriptors is a sleep that a handled signal cuts short.
void sleep_unless_asked_to_end(std::chrono::milliseconds limit) {
    ::poll(nullptr, 0, static_cast<int>(limit.count()));
}

}  // namespace platform
