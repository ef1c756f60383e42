#include "case_children.hpp"

namespace case_children {

process::Command waits_beside_a_grandchild(const std::filesystem::path& pid_file) {
    process::Command command;
    command.program = "/bin/sh";
    command.arg("-c")
        .arg("sleep 60 & echo $! > \"$0.partial\" && mv \"$0.partial\" \"$0\"; wait")
        .arg(pid_file.string());
    return command;
}

process::Command leaves_a_helper() {
    process::Command command;
    command.program = "/bin/sh";
    command.arg("-c").arg("sleep 1000 </dev/null >/dev/null 2>&1 & echo $!");
    return command;
}

}  // namespace case_children
