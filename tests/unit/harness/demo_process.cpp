#include "demo_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <variant>

#include "process/process.hpp"

extern char** environ;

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
    return {result.exit_code, std::move(result.standard_output), std::move(result.standard_error)};
}

namespace {

std::vector<std::string> environment_with(const Environment& added) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const auto& [name, value] : added) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::filesystem::path& program,
                                     const std::vector<std::string>& args, const Environment& env,
                                     const std::filesystem::path& output) {
    std::vector<std::string> argv_texts{program.native()};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = environment_with(env);
    std::vector<char*> argv = pointers_to(argv_texts);
    std::vector<char*> envp = pointers_to(env_texts);

    // posix_spawn itself: its output goes to a file, which a platform spawn request
    // does not offer.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    }
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::optional<int> BackgroundProcess::wait_at_most(std::chrono::milliseconds bound) {
    auto give_up = std::chrono::steady_clock::now() + bound;
    while (pid_ > 0 && !reaped_) {
        int status = 0;
        pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            reaped_ = true;
            return status;
        }
        if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() > give_up) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace demo
