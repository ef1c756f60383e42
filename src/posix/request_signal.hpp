// The signal by which the POSIX back ends of the process handle make each request of
// a process; shared by them, with the POSIX helper, so that both ask the same way.
#pragma once

#include <signal.h>

#include "platform/process_handle.hpp"

namespace platform {

inline int signal_for(ProcessHandle::Request request) {
    switch (request) {
        case ProcessHandle::Request::end:
            return SIGTERM;
        case ProcessHandle::Request::interrupt:
            return SIGINT;
        case ProcessHandle::Request::kill:
            return SIGKILL;
        case ProcessHandle::Request::suspend:
            return SIGSTOP;
        case ProcessHandle::Request::resume:
            return SIGCONT;
    }
    return SIGTERM;
}

}  // namespace platform
