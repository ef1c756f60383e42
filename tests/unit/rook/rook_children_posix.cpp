/*
 * Answers each request with a standard POSIX utility; a chosen status goes through the shell.
 */
#include "rook_children.hpp"

#include <string>

namespace rook_test {

Program sleeper() {
    return {"/bin/sleep", {"60"}};
}

Program quick_exit() {
    return {"/bin/true", {}};
}

Program exits_with(int code) {
    return {"/bin/sh", {"-c", "exit " + std::to_string(code)}};
}

}  // namespace rook_test
