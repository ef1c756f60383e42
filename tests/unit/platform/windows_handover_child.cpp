// The child that the Windows tests of other processes start: it sleeps, exits with a given
// status, checks a variable of its environment, or hands itself over to another
// program, as each test needs. Its command line is read back by the tests.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process_replacement.hpp"

namespace {

int exit_status_of_replacement(const std::vector<std::string>& target) {
    const platform::SystemError error =
        platform::replace_this_process(target.front(), target, {{"ROOK_REPLACED", "yes"}});
    // Told apart from any status the target could end with.
    return 1000 + error.code.value();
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
    if (args.size() >= 2 && args[0] == "replace") {
        return exit_status_of_replacement({args.begin() + 1, args.end()});
    }
    return 2;
}
