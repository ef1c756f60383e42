// The child that the Windows tests of other processes start: it sleeps, exits with a given
// status, checks a variable of its environment, hands itself over to another program,
// starts a new session, or plays a harness that a run watcher guards, as each test
// needs. Its command line is read back by the tests.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_replacement.hpp"
#include "platform/run_watcher.hpp"
#include "platform/spawn.hpp"

namespace {

int exit_status_of_replacement(const std::vector<std::string>& target) {
    const platform::SystemError error =
        platform::replace_this_process(target.front(), target, {{"ROOK_REPLACED", "yes"}});
    // Told apart from any status the target could end with.
    return 1000 + error.code.value();
}

std::filesystem::path own_program() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Starts a sleeping copy of this program with `grouping` (in `working_directory` when
// given), tells its id through `pid_file` and sleeps until it is killed.
int sleep_beside(const std::optional<std::filesystem::path>& working_directory,
                 platform::Grouping grouping, const std::filesystem::path& pid_file) {
    platform::SpawnRequest request;
    request.program = own_program();
    request.arguments = {"sleep", "60000"};
    request.working_directory = working_directory;
    request.grouping = grouping;
    auto sleeper = platform::spawn(request);
    if (!sleeper) {
        return 5;
    }
    std::ofstream(pid_file) << sleeper->child.pid() << "\n";
    Sleep(60000);
    return 0;
}

// Starts a watcher for `run_directory`, then a sleeping child there with `grouping`,
// tells its id through `pid_file` and sleeps until it is killed.
int guarded_run(const std::filesystem::path& run_directory, const std::filesystem::path& pid_file,
                const std::string& grouping) {
    const std::map<std::string, platform::Grouping> groupings{
        {"same_group", platform::Grouping::same_group},
        {"own_group", platform::Grouping::own_group},
        {"new_session", platform::Grouping::new_session}};
    auto watcher = platform::RunWatcher::start(run_directory);
    if (!watcher) {
        return 4;
    }
    return sleep_beside(run_directory, groupings.at(grouping), pid_file);
}

// Starts a sleeping child in a new session, tells its id through `pid_file` and
// sleeps until it is killed.
int detach(const std::filesystem::path& pid_file) {
    return sleep_beside(std::nullopt, platform::Grouping::new_session, pid_file);
}

// Lets a watcher go at once, then lives on for a moment, which it would not if
// letting go ended it; surviving reads as a code that no ending by a job gives.
int run_let_go(const std::filesystem::path& run_directory) {
    if (!platform::RunWatcher::start(run_directory)) {
        return 4;
    }
    Sleep(200);
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "sleep") {
        Sleep(static_cast<DWORD>(std::stoul(args[1])));
        return 0;
    }
    if (args.size() == 2 && args[0] == "exit") {
        return std::stoi(args[1]);
    }
    if (args.size() == 3 && args[0] == "has-variable") {
        wchar_t value[64] = {};
        const std::wstring name(args[1].begin(), args[1].end());
        const std::wstring expected(args[2].begin(), args[2].end());
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value, 64);
        return length > 0 && expected == value ? 0 : 3;
    }
    if (args.size() == 4 && args[0] == "guarded-run") {
        return guarded_run(args[1], args[2], args[3]);
    }
    if (args.size() == 2 && args[0] == "detach") {
        return detach(args[1]);
    }
    if (args.size() == 2 && args[0] == "run-let-go") {
        return run_let_go(args[1]);
    }
    if (args.size() >= 2 && args[0] == "replace") {
        return exit_status_of_replacement({args.begin() + 1, args.end()});
    }
    return 2;
}
