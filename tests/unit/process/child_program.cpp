#include "child_program.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace process_test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto safety_limit = std::chrono::seconds(60);
constexpr auto poll_interval = std::chrono::milliseconds(10);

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

template <class Done>
bool wait_until(std::chrono::seconds bound, Done done) {
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

}  // namespace

process::Command child(std::initializer_list<std::string> args) {
    process::Command command{child_program, args, {}, safety_limit};
    return command;
}

process::RunResult run_to_end(const process::Command& command) {
    auto outcome = process::run(command);
    if (auto* error = std::get_if<process::SpawnError>(&outcome)) {
        ADD_FAILURE() << "could not run " << command.program << ": " << error->description;
        return {};
    }
    return std::get<process::RunResult>(std::move(outcome));
}

tempdir::TempDir make_temp_dir() {
    auto created = tempdir::TempDir::create("process-test-");
    if (auto* error = std::get_if<std::error_code>(&created)) {
        throw std::system_error(*error, "temporary directory");
    }
    return std::get<tempdir::TempDir>(std::move(created));
}

bool ends_within(pid_t pid, std::chrono::seconds bound) {
    return wait_until(bound, [pid] {
        char state = process_state(pid);
        return state == '\0' || state == 'Z';
    });
}

pid_t pid_from_file(const std::filesystem::path& file, std::chrono::seconds bound) {
    pid_t pid = -1;
    wait_until(bound, [&] {
        std::ifstream(file) >> pid;
        return pid > 0;
    });
    return pid;
}

}  // namespace process_test
