/*
 * Sets up a test's home through sandbox_home and turns the failures it gets back as values into
 * exceptions, so a test needs no check after each step. Both value_or_throw and
 * Sandbox::write_manifest end in throw_failure, which joins a message with its cause. The paths
 * derive from the home made in the constructor. Sandbox::rook only describes a command;
 * run_or_fail starts it.
 */
#include "rook_sandbox.hpp"

#include <stdexcept>
#include <utility>
#include <variant>

#include "platform/native.hpp"
#include "support/file_writing.hpp"

namespace rook_test {
namespace {

namespace fs = std::filesystem;

// The cause is appended only when it holds a nonzero error code, so a failure without one reads as
// its message alone.
[[noreturn]] void throw_failure(const sandbox_home::Failure& failure) {
    std::string what = failure.message;
    if (failure.cause) {
        what += ": " + failure.cause.message();
    }
    throw std::runtime_error(what);
}

template <typename T>
T value_or_throw(sandbox_home::Result<T> result) {
    if (auto* failure = std::get_if<sandbox_home::Failure>(&result)) {
        throw_failure(*failure);
    }
    return std::move(std::get<T>(result));
}

}  // namespace

Sandbox::Sandbox() : home_(value_or_throw(sandbox_home::make_home("rook-test-", {}))) {}

void Sandbox::write_manifest(std::string_view text) const {
    if (auto failure = sandbox_home::write_manifest(home(), text)) {
        throw_failure(*failure);
    }
}

void Sandbox::write_manifest_for(const fs::path& install_dir) const {
    write_manifest(manifest_naming(install_dir));
}

fs::path Sandbox::stage_copy() const {
    const fs::path install_dir = home() / "install";
    fs::create_directories(install_dir);
    return value_or_throw(sandbox_home::stage_copy(rook_exe(), install_dir));
}

// The marker and the record belong together: a perch counts as held only when it is ready and its
// record names another running process. The id goes into the JSON unescaped, so it must contain no
// quote or backslash.
fs::path Sandbox::make_perch(std::string_view id, platform::ProcessId pid) const {
    const fs::path perch = rookery() / id;
    fs::create_directories(perch / "inbox");
    write_file(perch / "ready", "");
    write_file(perch / "info.json",
               R"({"rook_id":")" + std::string(id) +
                   R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
                   std::to_string(pid) + R"(,"session_id":"test","state":"listener"})");
    return perch;
}

process::Command Sandbox::rook(std::vector<std::string> args) const {
    process::Command command = sandbox_home::command_in(home(), rook_exe());
    command.args = std::move(args);
    command.set_env("ROOK_SESSION_ID", "");
    command.time_limit = std::chrono::seconds(30);
    return command;
}

fs::path manifest_file(const Sandbox& sandbox) {
    return sandbox_home::manifest_path(sandbox.home());
}

fs::path rook_exe() {
    return ROOK_EXE_PATH;
}

void write_file(const fs::path& path, std::string_view content) {
    if (const std::error_code error = support::write_file(path, content)) {
        throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
    }
}

bool exists(const fs::path& path) {
    std::error_code error;
    // The link itself is examined, so a dangling link counts as existing. With the error argument,
    // a missing path gives false instead of an exception.
    return fs::exists(fs::symlink_status(path, error));
}

std::string manifest_naming(const fs::path& install_dir) {
    return value_or_throw(sandbox_home::manifest_text(install_dir));
}

process::RunResult run_or_fail(const process::Command& command) {
    auto outcome = process::run(command);
    // Only an error from process::run throws. A nonzero exit status comes back in the result, for
    // the test to judge.
    if (!outcome) {
        throw std::runtime_error(outcome.error().message());
    }
    process::RunResult result = std::move(outcome).value();
    result.standard_output = support::from_text_mode(std::move(result.standard_output));
    result.standard_error = support::from_text_mode(std::move(result.standard_error));
    return result;
}

}  // namespace rook_test
