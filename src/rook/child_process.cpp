/*
 * Starts programs in two ways. An owned child is waited for by polling, which passes a termination
 * request on and turns the child's end into an exit code; if its owner goes first, the child is
 * killed and reaped. A detached one gets null streams and a new session, and only its id is
 * returned. Both report a failed start through the same error, which names the program.
 */
#include "rook/child_process.hpp"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "platform/child_control.hpp"
#include "platform/spawn.hpp"
#include "rook/invocation.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// How often a waiting relay looks for its child's end and for a termination request.
constexpr auto wait_interval = std::chrono::milliseconds(20);

int exit_code_of(const platform::ChildEnd& end) {
    if (end.exit_code) {
        return *end.exit_code;
    }
    if (end.signal) {
        // The shell's convention: an end by signal 15 gives 143, by signal 9 gives 137.
        return 128 + *end.signal;
    }
    return 1;
}

Error spawn_error(const fs::path& program, const platform::SystemError& error) {
    return Error{"cannot start " + printable(program.string()) + ": " +
                 std::strerror(error.code.value()),
                 error.code};
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const fs::path& program,
                                         const std::vector<std::string>& args,
                                         const std::vector<std::string>& environment) {
    platform::SpawnRequest request;
    request.program = program;
    request.arguments = args;
    request.environment = environment;
    request.ends_with_this_process = true;
    platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    if (!started) {
        return spawn_error(program, started.error());
    }
    return ChildProcess(std::move(started->child), std::move(started->group));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : child_(std::move(other.child_)), held_(std::move(other.held_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Swapped rather than overwritten: the child this owner held passes to the other one,
        // whose destructor kills and reaps it if it is still unreaped.
        std::swap(child_, other.child_);
        std::swap(held_, other.held_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (child_) {
        platform::kill_child(child_);
        platform::reap(child_);
    }
}

// Polled rather than blocking, so a request that lands just before a wait is not
// missed.
int ChildProcess::wait_forwarding_termination() {
    bool forwarded = false;
    while (true) {
        // The request is passed on once. A child that takes its time to end is not asked again at
        // each round, and the loop keeps waiting for it without a limit.
        if (termination::requested() && !forwarded) {
            platform::ask_child_to_end(child_);
            forwarded = true;
        }
        const platform::SystemResult<std::optional<platform::ChildEnd>> ended =
            platform::reap_if_ended(child_);
        // The wait gives up with 1 when the child's state cannot be read; a handle still set is
        // then left to the destructor.
        if (!ended) {
            return 1;
        }
        // An empty value means the child is still running, so the loop sleeps and looks again; its
        // end is noticed about one interval late at most.
        if (ended.value()) {
            return exit_code_of(*ended.value());
        }
        std::this_thread::sleep_for(wait_interval);
    }
}

Result<platform::ProcessId> spawn_detached(const fs::path& program,
                                           const std::vector<std::string>& args) {
    platform::SpawnRequest request;
    request.program = program;
    request.arguments = args;
    request.input = platform::StreamSource::null;
    request.output = platform::StreamSource::null;
    request.error = platform::StreamSource::null;
    request.grouping = platform::Grouping::new_session;
    const platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    if (!started) {
        return spawn_error(program, started.error());
    }
    return started->child.pid();
}

}  // namespace rook
