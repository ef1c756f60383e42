// What this system calls its signals, and which of them it sends a program for a
// fault of the program's own, so that reports can say how a child ended. Signal
// numbers differ between systems; each back end knows only its own.
//
// Back ends: `linux` asks the C library (glibc's sigabbrev_np, which knows Linux's own
// signals too); `posix` knows the signals POSIX names; `windows` those of C and the
// console's SIGBREAK, the only ones its C library has.
#pragma once

#include <string>

namespace platform {

// The signal's name, "SIGINT"; empty for a number this system gives no name.
std::string signal_name(int signal_number);

// Whether the system ends a program with this signal for a fault of its own: a bad
// memory access or instruction, an arithmetic fault, abort(), and where the system
// has them a bad system call or a trap.
bool is_fault_signal(int signal_number);

}  // namespace platform
