#include "case_children.hpp"

#include "windows_support/windows_test_child.hpp"

namespace case_children {

process::Command waits_beside_a_grandchild(const std::filesystem::path& pid_file) {
    process::Command command;
    command.program = windows_support::test_child();
    command.arg("grandchild").arg(pid_file.string());
    return command;
}

process::Command leaves_a_helper() {
    process::Command command;
    command.program = windows_support::test_child();
    command.arg("leave");
    return command;
}

}  // namespace case_children
