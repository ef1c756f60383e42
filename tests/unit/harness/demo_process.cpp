#include "demo_process.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/capture.hpp"
#include "platform/environment.hpp"
#include "process/process.hpp"
#include "support/support.hpp"

namespace demo {

DemoRun run(const std::filesystem::path& program, std::vector<std::string> args, Environment env) {
    // Generous: a bound for a hung harness, not a speed check.
    process::Command command;
    command.program = program;
    command.args = std::move(args);
    command.env = std::move(env);
    command.time_limit = std::chrono::seconds(120);
    auto ran = process::run(command);
    if (!ran) {
        ADD_FAILURE() << "cannot run " << program << ": " << ran.error().message();
        return {};
    }
    process::RunResult& result = ran.value();
    EXPECT_FALSE(result.timed_out) << program << " did not finish";
    return {result.exit_code, support::from_text_mode(std::move(result.standard_output)),
            support::from_text_mode(std::move(result.standard_error))};
}

BackgroundProcess::BackgroundProcess(const std::filesystem::path& program,
                                     const std::vector<std::string>& args, const Environment& env,
                                     const std::filesystem::path& output) {
    platform::SpawnRequest request;
    request.program = program;
    request.arguments = args;
    request.environment = platform::environment_with({}, env);
    request.input = platform::StreamSource::null;
    request.output = platform::StreamSource::piped;
    request.error = platform::StreamSource::piped;
    auto started = platform::spawn(request);
    if (!started) {
        ADD_FAILURE() << "cannot start " << program << ": " << started.error().message();
        return;
    }
    child_ = std::move(started->child);
    output_ = std::move(started->output);
    error_ = std::move(started->error);
    auto exit = platform::ChildExit::watch(child_);
    auto stop = platform::WakeEvent::create();
    if (!exit || !stop) {
        ADD_FAILURE() << "cannot watch " << program;
        platform::kill_child(child_);
        platform::reap(child_);
        return;
    }
    exit_.emplace(std::move(exit).value());
    stop_.emplace(std::move(stop).value());
    reader_ = std::jthread([this, output] { capture(output); });
}

void BackgroundProcess::capture(std::filesystem::path output) {
    std::string text;
    platform::capture(
        {output_, error_, *exit_, &*stop_}, {std::nullopt, process::default_output_limit},
        [&](platform::CapturedStream, std::string_view piece) { text += piece; },
        [this] { platform::kill_child(child_); });
    std::ofstream(output, std::ios::binary) << support::from_text_mode(std::move(text));
    written_ = true;
}

BackgroundProcess::~BackgroundProcess() {
    if (child_) {
        platform::kill_child(child_);
        stop_reading();
        platform::reap(child_);
    }
}

void BackgroundProcess::kill() const {
    if (child_) {
        platform::kill_child(child_);
    }
}

void BackgroundProcess::stop_reading() {
    if (stop_) {
        stop_->raise();
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    exit_.reset();
}

std::optional<platform::ChildEnd> BackgroundProcess::wait_at_most(std::chrono::milliseconds bound) {
    if (!child_ || !support::eventually([this] { return written_.load(); }, bound)) {
        return std::nullopt;
    }
    stop_reading();
    return platform::reap(child_);
}

}  // namespace demo
