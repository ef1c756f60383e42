// A child started by a test through the platform seam that runs until it ends by
// itself or is released: then it is killed and reaped, so that no test leaves it
// behind. For a test that needs a live process that is not this one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_control.hpp"
#include "platform/spawn.hpp"

namespace support {

class LiveChild {
public:
    LiveChild(const std::filesystem::path& program, std::vector<std::string> arguments) {
        platform::SpawnRequest request;
        request.program = program;
        request.arguments = std::move(arguments);
        request.input = platform::StreamSource::null;
        platform::SystemResult<platform::Spawned> started = platform::spawn(request);
        if (!started) {
            throw std::runtime_error("cannot start " + program.string() + ": " +
                                     started.error().message());
        }
        child_ = std::move(started->child);
    }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;
    ~LiveChild() {
        if (child_) {
            platform::kill_child(child_);
            platform::reap(child_);
        }
    }

    platform::ProcessId pid() const { return child_.pid(); }
    // For the platform's verbs on it.
    const platform::ChildHandle& handle() const { return child_; }

private:
    platform::ChildHandle child_;
};

}  // namespace support
