#include "child_program.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/support.hpp"

namespace process_test {

namespace {

constexpr auto safety_limit = std::chrono::seconds(60);

// The state letter of /proc/<pid>/stat; '\0' when there is no such process.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t end_of_name = line.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= line.size()
               ? '\0'
               : line[end_of_name + 2];
}

}  // namespace

process::Command child(std::initializer_list<std::string> args) {
    process::Command command{child_program, args, {}, safety_limit, {}, {}};
    return command;
}

process::RunResult run_to_end(const process::Command& command) {
    auto outcome = process::run(command);
    if (!outcome) {
        ADD_FAILURE() << "could not run " << command.program << ": " << outcome.error().message();
        return {};
    }
    return std::move(outcome).value();
}

tempdir::TempDir make_temp_dir() {
    auto created = tempdir::TempDir::create("process-test-");
    if (!created) {
        throw std::system_error(created.error().code, "temporary directory");
    }
    return std::move(created).value();
}

bool ends_within(pid_t pid, std::chrono::seconds bound) {
    return support::eventually(
        [pid] {
            char state = process_state(pid);
            return state == '\0' || state == 'Z';
        },
        bound);
}

pid_t pid_from_file(const std::filesystem::path& file, std::chrono::seconds bound) {
    pid_t pid = -1;
    support::eventually(
        [&] {
            std::ifstream(file) >> pid;
            return pid > 0;
        },
        bound);
    return pid;
}

}  // namespace process_test
