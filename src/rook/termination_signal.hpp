// SIGTERM and SIGINT as a request to end: the handler only records the request (the
// one piece of process-wide mutable state) and interrupts blocking calls, so loops
// can wind down and release what they claimed.
#pragma once

namespace rook::termination {

void install_handler();
bool requested();

}  // namespace rook::termination
