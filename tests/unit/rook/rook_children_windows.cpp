/*
 * Serves every request with one helper executable, whose first argument picks sleeping or exiting
 * and whose second gives the status.
 */
#include "rook_children.hpp"

#include <string>

#include "windows_support/windows_test_child.hpp"

namespace rook_test {

Program sleeper() {
    return {windows_support::test_child(), {"sleep"}};
}

Program quick_exit() {
    return {windows_support::test_child(), {"exit", "0"}};
}

Program exits_with(int code) {
    return {windows_support::test_child(), {"exit", std::to_string(code)}};
}

}  // namespace rook_test
