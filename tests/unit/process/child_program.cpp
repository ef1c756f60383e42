/*
 * Builds commands for the helper child, runs them and watches processes by id. Trouble with a run
 * is recorded as a test failure and yields an empty result, while a missing temporary directory
 * throws. The waiting functions poll a condition until it holds or their bound has passed.
 */
#include "child_program.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>

#include "platform/process_facts.hpp"
#include "support/support.hpp"

namespace process_test {

namespace {

constexpr auto safety_limit = std::chrono::seconds(60);

// No such process, or one that has ended and waits to be collected.
bool has_ended(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the process exists; a failure other than
    // ESRCH, such as EPERM, doesn't count as ended.
    return (::kill(pid, 0) != 0 && errno == ESRCH) || platform::is_zombie(pid) == true;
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
        [pid] { return has_ended(pid); },
        bound);
}

pid_t pid_from_file(const std::filesystem::path& file, std::chrono::seconds bound) {
    pid_t pid = -1;
    support::eventually(
        [&] {
            // Opened afresh on each try, as the child may not have made the file yet; a missing or
            // empty file leaves -1 and the polling goes on.
            std::ifstream(file) >> pid;
            return pid > 0;
        },
        bound);
    return pid;
}

}  // namespace process_test
