#include "handoff_contract/ordinary_user.hpp"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "handoff_integration/file_ops.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {
namespace {

namespace fs = std::filesystem;

constexpr uid_t ordinary_user = 65534;

constexpr std::array<std::string_view, 2> setpriv_paths = {"/usr/bin/setpriv", "/bin/setpriv"};

uid_t running_user() {
    return ::geteuid() == 0 ? ordinary_user : ::geteuid();
}

void give_to(uid_t user, const fs::path& dir) {
    if (user == ::geteuid()) {
        return;
    }
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(dir, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (::lchown(entry->path().c_str(), user, user) != 0) {
            error = std::error_code(errno, std::generic_category());
        }
    }
    if (!error && ::lchown(dir.c_str(), user, user) != 0) {
        error = std::error_code(errno, std::generic_category());
    }
    if (error) {
        harness::fail_with_error(
            "failed to hand " + dir.string() + " to uid " + std::to_string(user), error.message());
    }
}

}  // namespace

bool runs_as_root() {
    return ::geteuid() == 0;
}

std::string running_user_name() {
    return "uid " + std::to_string(running_user());
}

process::Command as_running_user(process::Command command) {
    if (::geteuid() != 0) {
        return command;
    }
    const auto found =
        std::find_if(setpriv_paths.begin(), setpriv_paths.end(),
                     [](std::string_view path) { return handoff_integration::path_exists(path); });
    if (found == setpriv_paths.end()) {
        harness::fail(
            "run as root, this case needs setpriv (util-linux) to run the program under test "
            "as an ordinary user");
    }
    const std::string user = std::to_string(ordinary_user);
    process::Command dropped = command;
    dropped.program = std::string(*found);
    dropped.args = {"--reuid=" + user,
                    "--regid=" + user,
                    "--clear-groups",
                    "--inh-caps=+dac_read_search",
                    "--ambient-caps=+dac_read_search",
                    "--",
                    command.program.string()};
    dropped.args.insert(dropped.args.end(), command.args.begin(), command.args.end());
    return dropped;
}

void give_to_running_user(const fs::path& dir) {
    give_to(running_user(), dir);
}

void give_to_root_for_running_users_group(const fs::path& dir) {
    std::error_code error;
    if (::chown(dir.c_str(), 0, running_user()) != 0) {
        error = std::error_code(errno, std::generic_category());
    } else {
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_all, error);
    }
    if (error) {
        harness::fail_with_error(
            "failed to open " + dir.string() + " to " + running_user_name() + "'s group",
            error.message());
    }
}

std::optional<fs::path> running_users_account_home() {
    const uid_t user = running_user();
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0) {
        harness::fail_with_error(
            "failed to look up uid " + std::to_string(user) + " in the user database",
            std::generic_category().message(error));
    }
    if (found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return fs::path(found->pw_dir);
}

}  // namespace handoff_contract
