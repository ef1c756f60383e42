// A child for the runner's tests; argv[1] picks what it does.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/executable_path.hpp"
#include "platform/spawn.hpp"

extern char** environ;

namespace {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count <= 0) {
            std::exit(90);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

[[noreturn]] void sleep_forever() {
    for (;;) {
        pause();
    }
}

void write_pid_file(int argc, char** argv, int index) {
    if (argc > index) {
        std::ofstream(argv[index]) << getpid();
    }
}

// Both streams, `size` bytes each, one after the other and without a newline.
int write_streams(bool output_first, std::size_t size) {
    const std::string output(size, 'o');
    const std::string error(size, 'e');
    write_all(output_first ? 1 : 2, output_first ? output : error);
    write_all(output_first ? 2 : 1, output_first ? error : output);
    return 0;
}

// A grandchild in the same group that keeps both pipes open and sleeps.
int leave_grandchild(char** argv) {
    const char* search_path = std::getenv("PATH");
    const std::optional<std::filesystem::path> self = platform::running_executable(
        argv[0], search_path != nullptr ? std::optional<std::string>(search_path) : std::nullopt);
    if (!self) {
        return 91;
    }
    platform::SpawnRequest request;
    request.program = *self;
    request.arguments = {"hold"};
    const platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    if (!started) {
        return 91;
    }
    write_all(1, std::to_string(started->child.pid()));
    return 0;
}

std::string signal_list(bool (*selected)(int)) {
    std::string list;
    for (int sig = 1; sig < 32; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP && selected(sig)) {
            list += (list.empty() ? "" : ",") + std::to_string(sig);
        }
    }
    return list;
}

bool blocked(int sig) {
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, sig) == 1;
}

// Only "ignore" survives exec; a handler seen here was installed by this program's
// own runtime (a sanitizer's, for one).
bool ignored(int sig) {
    struct sigaction action {};
    sigaction(sig, nullptr, &action);
    return action.sa_handler == SIG_IGN;
}

// What the child inherited: its standard input, process group and signal state.
int report() {
    std::size_t input = 0;
    char buffer[256];
    for (ssize_t count; (count = read(0, buffer, sizeof buffer)) > 0;) {
        input += static_cast<std::size_t>(count);
    }
    std::cout << "input=" << input << " own_group=" << (getpgrp() == getpid())
              << " blocked=" << signal_list(blocked) << " ignored=" << signal_list(ignored);
    return 0;
}

int print_environment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::cout << *entry << '\n';
    }
    return 0;
}

// The descriptors open in this process: every number below the limit on open
// descriptors that names one. The walk stops at 65536, far above any descriptor the
// tests open, so that a limit of millions costs nothing.
int list_descriptors() {
    const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    if (limit <= 0) {
        return 94;
    }
    std::string list;
    for (long fd = 0; fd < limit; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1) {
            list += (list.empty() ? "" : ",") + std::to_string(fd);
        }
    }
    std::cout << list;
    return 0;
}

int close_output_early() {
    write_all(1, "early");
    close(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    write_all(2, "late");
    return 0;
}

int run_mode(std::string_view mode, int argc, char** argv) {
    const char* value = argc > 2 ? argv[2] : "0";
    if (mode == "out-then-err" || mode == "err-then-out") {
        return write_streams(mode == "out-then-err", std::strtoull(value, nullptr, 10));
    }
    if (mode == "exit") {
        return std::atoi(value);
    }
    if (mode == "signal") {
        raise(std::atoi(value));
        return 92;
    }
    if (mode == "invalid-utf8") {
        write_all(1,
                  "a\xff"
                  "b\xe2\x82");
        write_all(2, "\xc0\xafz");
        return 0;
    }
    if (mode == "sleep" || mode == "ignore-term") {
        if (mode == "ignore-term") {
            signal(SIGTERM, SIG_IGN);
        }
        write_all(1, "started");
        write_pid_file(argc, argv, 2);
        sleep_forever();
    }
    if (mode == "hold") {
        sleep_forever();
    }
    if (mode == "grandchild") {
        return leave_grandchild(argv);
    }
    if (mode == "report") {
        return report();
    }
    if (mode == "env") {
        return print_environment();
    }
    if (mode == "descriptors") {
        return list_descriptors();
    }
    if (mode == "close-stdout") {
        return close_output_early();
    }
    return 93;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 93;
    }
    return run_mode(argv[1], argc, argv);
}
