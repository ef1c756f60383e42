// An in-process invocation of a command inside a sandbox, with its two streams
// captured.
#pragma once

#include <sstream>

#include "platform/this_process.hpp"
#include "rook/invocation.hpp"
#include "rook_sandbox.hpp"

namespace rook_test {

struct Captured {
    std::ostringstream out;
    std::ostringstream err;
    rook::Io io() { return rook::Io{out, err}; }
};

inline rook::Invocation invocation_in(const Sandbox& sandbox,
                                      std::vector<std::string> args = {"rook"}) {
    rook::Invocation invocation;
    invocation.args = std::move(args);
    invocation.environment.home = sandbox.home();
    invocation.environment.data_home = sandbox.data_home();
    invocation.running_executable = sandbox.home() / "running" / "rook.exe";
    invocation.self = platform::this_process_id();
    return invocation;
}

}  // namespace rook_test
