/*
 * Starts a command with its three standard streams on pipes and gathers the child, its group, the
 * pipe ends and the watch on its end in one owner. A command is checked before anything starts,
 * and a failure after the start is undone on the spot. From then on the child handle steers what
 * is left to do: while it is set, release kills and then reaps; once it is empty, both are
 * skipped.
 */
#include "process/child.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "platform/child_control.hpp"
#include "platform/environment.hpp"
#include "platform/spawn.hpp"

namespace process::detail {

namespace {

bool valid_names(const Command& command) {
    return std::all_of(command.env.begin(), command.env.end(),
                       [](const auto& item) { return platform::valid_variable_name(item.first); }) &&
           std::all_of(command.unset.begin(), command.unset.end(),
                       [](const auto& name) { return platform::valid_variable_name(name); });
}

// The input is always a pipe: one whose write end is closed at once reads as empty.
platform::SpawnRequest request_for(const Command& command) {
    platform::SpawnRequest request;
    request.program = command.program;
    request.arguments = command.args;
    request.environment = platform::environment_with(command.unset, command.env);
    request.working_directory = command.working_directory;
    request.input = platform::StreamSource::piped;
    request.output = platform::StreamSource::piped;
    request.error = platform::StreamSource::piped;
    request.grouping = platform::Grouping::own_group;
    return request;
}

}  // namespace

platform::SystemResult<Child> Child::spawn(const Command& command) {
    // One bad name, among those set or those removed, refuses the whole command before any process
    // exists.
    if (!valid_names(command)) {
        return platform::SystemError{std::make_error_code(std::errc::invalid_argument), "start",
                                     command.program};
    }
    platform::SystemResult<platform::Spawned> started = platform::spawn(request_for(command));
    if (!started) {
        return started.error();
    }
    if (!command.input_kept_open) {
        started->input.reset();
    }
    platform::SystemResult<platform::ChildExit> exit = platform::ChildExit::watch(started->child);
    if (!exit) {
        // No Child owns the started process yet, so no destructor would clean up after this
        // return. The kill comes first because the reaping waits for an end that a running program
        // might never reach.
        started->group.kill();
        platform::reap(started->child);
        return exit.error();
    }
    return Child(std::move(started).value(), std::move(exit).value());
}

Child::Child(Child&& other) noexcept
    : child_(std::move(other.child_)),
      group_(std::move(other.group_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      exit_(std::move(other.exit_)) {}

Child::~Child() {
    if (child_) {
        kill_group();
        reap();
    }
}

void Child::kill_group() const {
    if (child_) {
        group_.kill();
    }
}

std::optional<int> Child::ending_signal() const {
    return platform::ending_signal(child_);
}

int Child::reap() {
    // A second call gives -1, the same value as an end by signal, so only the first call's result
    // tells how the child ended.
    if (!child_) {
        return -1;
    }
    exit_.reset();
    const platform::ChildEnd end = platform::reap(child_);
    return end.exit_code.value_or(-1);
}

}  // namespace process::detail
