#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/child_control.hpp"
#include "platform/process_facts.hpp"
#include "platform/spawn.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Where ps lives on the systems this back end serves; PATH is not consulted, so
// nobody's PATH picks what runs.
constexpr std::array<const char*, 2> ps_locations{"/bin/ps", "/usr/bin/ps"};
constexpr std::size_t ps_output_limit = 4 * 1024 * 1024;
constexpr std::chrono::seconds ps_time_limit{5};

// Owns a started child: waits for it on every path, ending it first when it was not
// waited for already.
class StartedChild {
public:
    explicit StartedChild(ChildHandle child) : child_(std::move(child)) {}
    StartedChild(const StartedChild&) = delete;
    StartedChild& operator=(const StartedChild&) = delete;
    ~StartedChild() {
        if (child_) {
            kill_child(child_);
            wait();
        }
    }

    // Its exit status; -1 when it did not exit normally.
    int wait() { return reap(child_).exit_code.value_or(-1); }

private:
    ChildHandle child_;
};

const char* ps_program() {
    for (const char* location : ps_locations) {
        if (::access(location, X_OK) == 0) {
            return location;
        }
    }
    return nullptr;
}

// Everything the child writes until it closes its output, within the time limit.
std::optional<std::string> read_until_closed(int fd) {
    const auto deadline = Clock::now() + ps_time_limit;
    std::string output;
    std::array<char, 4096> chunk{};
    while (output.size() <= ps_output_limit) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return output;
        }
        output.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

// What ps prints with `options` (after -ww), trailing blanks and line feeds taken off;
// absent when ps cannot tell.
std::optional<std::string> ps_output(const std::vector<std::string>& options) {
    const char* program = ps_program();
    if (program == nullptr) {
        return std::nullopt;
    }
    // -ww: never cut a column to a terminal's width. The C locale keeps the bytes ps
    // shows unchanged by any character set.
    SpawnRequest request;
    request.program = program;
    request.arguments = {"-ww"};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.environment = std::vector<std::string>{"LC_ALL=C"};
    request.input = StreamSource::null;
    request.output = StreamSource::piped;
    request.error = StreamSource::null;
    SystemResult<Spawned> started = spawn(request);
    if (!started) {
        return std::nullopt;
    }
    StartedChild ps(std::move(started->child));
    std::optional<std::string> text = read_until_closed(started->output.native());
    if (!text || ps.wait() != 0) {
        return std::nullopt;
    }
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) {
        text->pop_back();
    }
    return text;
}

// One column of ps for `pid`, without its header; absent when ps cannot tell.
std::optional<std::string> ps_column(pid_t pid, std::string_view column) {
    return ps_output({"-o", std::string(column) + "=", "-p", std::to_string(pid)});
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        words.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return words;
}

// A whole number: `digits` after leading blanks, all of them; absent otherwise.
std::optional<long long> whole_number(std::string_view digits) {
    digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
    long long value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < 0) {
        return std::nullopt;
    }
    return value;
}

// ps's cumulative time: "[DD-][[HH:]MM:]SS[.fraction]", as procps, BSD and macOS
// print it.
std::optional<std::chrono::milliseconds> parse_cpu_time(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    long long days = 0;
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        const std::optional<long long> counted = whole_number(text.substr(0, dash));
        if (!counted) {
            return std::nullopt;
        }
        days = *counted;
        text.remove_prefix(dash + 1);
    }
    long long milliseconds = 0;
    if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        const std::optional<long long> digits = whole_number(fraction);
        if (!digits || fraction.size() > 3) {
            return std::nullopt;
        }
        milliseconds = *digits;
        for (std::size_t place = fraction.size(); place < 3; ++place) {
            milliseconds *= 10;
        }
        text = text.substr(0, dot);
    }
    long long seconds = 0;
    int parts = 0;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::optional<long long> part = whole_number(text.substr(0, colon));
        if (!part || ++parts > 3) {
            return std::nullopt;
        }
        seconds = seconds * 60 + *part;
        text = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    }
    if (parts == 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(((days * 24 * 3600) + seconds) * 1000 + milliseconds);
}

// The first letter of ps's state column.
std::optional<char> state_letter(pid_t pid) {
    const std::optional<std::string> state = ps_column(pid, "stat");
    const std::size_t letter = state ? state->find_first_not_of(' ') : std::string::npos;
    if (letter == std::string::npos) {
        return std::nullopt;
    }
    return (*state)[letter];
}

}  // namespace

std::optional<bool> is_zombie(pid_t pid) {
    const std::optional<char> state = state_letter(pid);
    return state ? std::optional<bool>(*state == 'Z') : std::nullopt;
}

std::optional<bool> is_stopped(pid_t pid) {
    const std::optional<char> state = state_letter(pid);
    return state ? std::optional<bool>(*state == 'T' || *state == 't') : std::nullopt;
}

std::optional<pid_t> parent_of(pid_t pid) {
    std::optional<std::string> parent = ps_column(pid, "ppid");
    if (!parent) {
        return std::nullopt;
    }
    const std::optional<long long> parent_pid = whole_number(*parent);
    if (!parent_pid || *parent_pid > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(*parent_pid);
}

std::optional<std::chrono::milliseconds> cpu_time(pid_t pid) {
    const std::optional<std::string> time = ps_column(pid, "time");
    return time ? parse_cpu_time(*time) : std::nullopt;
}

// BSD and macOS ps count them; procps prints "-", which reads as unknown.
std::optional<std::uint64_t> voluntary_waits(pid_t pid) {
    const std::optional<std::string> count = ps_column(pid, "nvcsw");
    if (!count) {
        return std::nullopt;
    }
    const std::optional<long long> waits = whole_number(*count);
    if (!waits) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*waits);
}

std::optional<std::vector<std::string>> command_line(pid_t pid) {
    const std::optional<std::string> args = ps_column(pid, "args");
    if (!args) {
        return std::nullopt;
    }
    return words_of(*args);
}

namespace {

// The pid leading a line of ps's output, and the rest of the line after it.
std::optional<std::pair<pid_t, std::string_view>> leading_pid(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::optional<long long> pid = whole_number(line.substr(0, end));
    if (!pid || *pid < 1 || *pid > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return std::pair{static_cast<pid_t>(*pid), line.substr(end)};
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

}  // namespace

std::optional<std::vector<ProcessEntry>> all_processes() {
    const std::optional<std::string> table = ps_output({"-A", "-o", "pid=,ppid="});
    if (!table) {
        return std::nullopt;
    }
    std::vector<ProcessEntry> processes;
    for (const std::string_view line : lines_of(*table)) {
        const auto process = leading_pid(line);
        const std::optional<long long> parent =
            process ? whole_number(process->second) : std::nullopt;
        if (!parent || *parent > std::numeric_limits<pid_t>::max()) {
            return std::nullopt;
        }
        processes.push_back({process->first, static_cast<pid_t>(*parent)});
    }
    return processes;
}

// ps shows the environment after the argument vector ("e"), only for processes this
// one may read, as the system does; one pass over the table, the state read with it.
std::optional<std::vector<pid_t>> processes_whose_environment_holds(std::string_view text) {
    const std::optional<std::string> table = ps_output({"-A", "e", "-o", "pid=,stat=,args="});
    if (!table) {
        return std::nullopt;
    }
    std::vector<pid_t> holders;
    for (const std::string_view line : lines_of(*table)) {
        const auto process = leading_pid(line);
        if (!process) {
            return std::nullopt;
        }
        std::string_view rest = process->second;
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const bool unreaped = rest.starts_with('Z');
        if (!unreaped && rest.find(text) != std::string_view::npos) {
            holders.push_back(process->first);
        }
    }
    return holders;
}

}  // namespace platform
