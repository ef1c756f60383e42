// The run's job: a kill-on-close job object that this process joins once the
// watcher has started, so that every process the run starts is in it from its
// creation, and the job of a group (process_group_windows.cpp) nests inside it. The
// job, not a list of groups, is thus what is left to end: a group could not be put
// in it afterwards, since a job that already holds processes cannot take one that is
// in another job outside it.
//
// The watcher is this same program started again, its environment marked so that
// it takes over before main, which belongs to whoever links this back end and
// would start a run of its own; without the mark nothing happens before main. The
// mark is a random token that the harness also writes first down the pipe: a program
// that merely finds the variable set, without that handshake from the process that
// started it, ends at once and touches nothing, so no inherited or planted variable
// can make it end a job or remove a directory. It
// is started before this process joins the job, apart from it and without a
// console, and is given a handle on the job and the directory. Its standard input is
// its link: the line "let go" and the end of the pipe mean the run cleaned up after
// itself; the end alone means this process is gone, and the watcher ends the job,
// waits for it to empty (a process's open files and working directory keep the
// directory in place), and removes the directory.
//
// On letting go, this process lifts kill-on-close before it closes its own handle:
// being in the job, it would end itself.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/child_control.hpp"
#include "platform/console.hpp"
#include "platform/environment.hpp"
#include "platform/executable_path.hpp"
#include "platform/exit_codes_windows.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/local_memory_windows.hpp"
#include "platform/process_group_windows.hpp"
#include "platform/random_bytes.hpp"
#include "platform/run_watcher.hpp"
#include "platform/spawn.hpp"
#include "platform/tree_removal.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using windows::UniqueHandle;

constexpr char marker[] = "ROOK_RUN_WATCHER";
constexpr char let_go_line[] = "let go\n";
constexpr std::size_t token_bytes = 16;
// What the watcher ends with when it was not started by a run.
constexpr int not_a_run_exit_code = 2;
// A process ended by the job can take a while to close what it held.
constexpr auto emptying_limit = 30s;
constexpr auto removal_limit = 10s;
constexpr auto poll_interval = 20ms;

void write_all(HANDLE to, const std::string& text) {
    DWORD written = 0;
    WriteFile(to, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

class RunWatcher::Link {
public:
    Link(UniqueHandle run_job, Spawned watcher)
        : run_job(std::move(run_job)), watcher(std::move(watcher)) {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
        write_all(watcher.input.native(), let_go_line);
        watcher.input.reset();
        reap(watcher.child);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION no_limits{};
        SetInformationJobObject(run_job.get(), JobObjectExtendedLimitInformation, &no_limits,
                                sizeof no_limits);
    }

    UniqueHandle run_job;
    Spawned watcher;
};

namespace {

// The watcher's side.

std::wstring run_directory_argument() {
    int count = 0;
    const windows::LocalMemory<wchar_t*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    return arguments && count == 2 ? std::wstring(arguments.get()[1]) : std::wstring();
}

// All the harness writes, up to the end of the pipe, which comes when it lets go or
// when it is gone.
std::string read_until_end(HANDLE from_harness) {
    std::string text;
    char buffer[512];
    DWORD count = 0;
    while (ReadFile(from_harness, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        text.append(buffer, count);
    }
    return text;
}

void end_and_empty(HANDLE run_job) {
    TerminateJobObject(run_job, windows::killed_exit_code);
    const auto deadline = std::chrono::steady_clock::now() + emptying_limit;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    while (QueryInformationJobObject(run_job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr) &&
           accounting.ActiveProcesses > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
    }
}

// A file just closed by an ended process can still hold its directory for a moment.
bool remove_run_directory(const std::filesystem::path& run_directory) {
    const auto deadline = std::chrono::steady_clock::now() + removal_limit;
    SystemResult<void> removed = remove_tree(run_directory);
    while (!removed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(poll_interval);
        removed = remove_tree(run_directory);
    }
    if (!removed) {
        write_standard_error("error: could not remove " + run_directory.string() + ": " +
                             removed.error().code.message() + "\n");
    }
    return removed.has_value();
}

std::string marker_token() {
    char value[2 * token_bytes + 2] = {};
    const DWORD length = GetEnvironmentVariableA(marker, value, sizeof value);
    return length == 2 * token_bytes ? std::string(value, length) : std::string();
}

int watch() {
    const std::string token = marker_token();
    const std::wstring run_directory = run_directory_argument();
    const std::string told = read_until_end(GetStdHandle(STD_INPUT_HANDLE));
    // The first line is "TOKEN HANDLE": the harness's proof that it started this run.
    const std::size_t first_line_end = told.find('\n');
    if (token.empty() || run_directory.empty() || first_line_end == std::string::npos ||
        told.compare(0, token.size() + 1, token + " ") != 0) {
        return not_a_run_exit_code;
    }
    if (!told.ends_with(let_go_line)) {
        const std::string handle = told.substr(token.size() + 1, first_line_end - token.size() - 1);
        const UniqueHandle run_job(
            reinterpret_cast<HANDLE>(std::strtoull(handle.c_str(), nullptr, 10)));
        end_and_empty(run_job.get());
    }
    return remove_run_directory(run_directory) ? 0 : 1;
}

bool marked_as_watcher() {
    return GetEnvironmentVariableA(marker, nullptr, 0) > 0;
}

// A new token for each watcher, as hex digits.
std::optional<std::string> new_token() {
    unsigned char bytes[token_bytes];
    if (!fill_random(bytes)) {
        return std::nullopt;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return token;
}

// Runs before main: the watcher never returns to it.
[[maybe_unused]] const bool runs_as_watcher = [] {
    if (marked_as_watcher()) {
        ExitProcess(static_cast<UINT>(watch()));
    }
    return false;
}();

// The harness's side.

SystemResult<Spawned> start_watcher(const std::filesystem::path& run_directory,
                                    const std::string& token) {
    const std::string operation = "start the watcher that cleans up after the run";
    const std::optional<std::filesystem::path> program = running_executable("", std::nullopt);
    const std::optional<std::string> directory = windows::to_utf8(run_directory.native());
    if (!program || !directory) {
        return SystemError{std::make_error_code(std::errc::invalid_argument), operation, {}};
    }
    SpawnRequest request;
    request.program = *program;
    request.arguments = {*directory};
    request.environment = environment_with({}, {{marker, token}});
    request.input = StreamSource::piped;
    request.output = StreamSource::null;
    request.grouping = Grouping::new_session;
    SystemResult<Spawned> spawned = spawn(request);
    if (!spawned) {
        return SystemError{spawned.error().code, operation, {}};
    }
    return spawned;
}

// The watcher's own handle on the job, as the number it reads.
SystemResult<void> hand_over(HANDLE run_job, const Spawned& watcher, const std::string& token) {
    HANDLE theirs = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), run_job, watcher.child.native(), &theirs, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return SystemError{windows::last_error_code(), "hand the run's job to its watcher", {}};
    }
    write_all(watcher.input.native(),
              token + " " + std::to_string(reinterpret_cast<std::uintptr_t>(theirs)) + "\n");
    return {};
}

}  // namespace

SystemResult<RunWatcher> RunWatcher::start(const std::filesystem::path& run_directory) {
    SystemResult<UniqueHandle> run_job = windows::make_job(true, windows::Breakaway::refused);
    if (!run_job) {
        return run_job.error();
    }
    const std::optional<std::string> token = new_token();
    if (!token) {
        return SystemError{std::make_error_code(std::errc::resource_unavailable_try_again),
                           "make the token of the run's watcher", {}};
    }
    SystemResult<Spawned> watcher = start_watcher(run_directory, *token);
    if (!watcher) {
        return watcher.error();
    }
    const HANDLE job = run_job->get();
    auto link = std::make_unique<Link>(std::move(run_job).value(), std::move(watcher).value());
    if (SystemResult<void> handed = hand_over(job, link->watcher, *token); !handed) {
        return handed.error();
    }
    if (!AssignProcessToJobObject(job, GetCurrentProcess())) {
        return SystemError{windows::last_error_code(), "join the run's job", {}};
    }
    return RunWatcher(std::move(link));
}

RunWatcher::RunWatcher(std::unique_ptr<Link> link) : link_(std::move(link)) {}
RunWatcher::RunWatcher(RunWatcher&&) noexcept = default;
RunWatcher& RunWatcher::operator=(RunWatcher&&) noexcept = default;

RunWatcher::~RunWatcher() = default;

// Every group the run starts is in the run's job from its creation on.
void RunWatcher::group_started(ProcessId) {}
void RunWatcher::group_ended(ProcessId) {}

}  // namespace platform
