// How a test interrupts a harness run that it started in the background, as each
// system lets a user: a signal on POSIX systems, a console control event on Windows.
#pragma once

#include <ostream>
#include <vector>

#include "demo_process.hpp"
#include "platform/child_control.hpp"

namespace interrupting {

struct Interrupt {
    const char* name;         // the test's name for it
    const char* signal_name;  // as the run's report names it
    void (*send)(const demo::BackgroundProcess& run);
    // How a run that this interrupt ended exits.
    platform::ChildEnd end;
};

inline void PrintTo(const Interrupt& interrupt, std::ostream* out) {
    *out << interrupt.name;
}

// Every interrupt this system has, with the words of the report for each.
std::vector<Interrupt> interrupts();

// Made before a run is started, so that the run can be interrupted and this
// process is not.
void prepare();

}  // namespace interrupting
