#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "handoff_contract/ordinary_user.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {

namespace fs = std::filesystem;

bool runs_as_root() {
    return false;
}

std::string running_user_name() {
    return "the user this suite runs as";
}

process::Command as_running_user(process::Command command) {
    return command;
}

// The running user's files are theirs already.
void give_to_running_user(const fs::path&) {}

void give_to_root_for_running_users_group(const fs::path& dir) {
    harness::fail("only root can hand " + dir.string() + " to root");
}

// The profile the account logs on with, which this suite inherits as USERPROFILE.
std::optional<fs::path> running_users_account_home() {
    const char* profile = std::getenv("USERPROFILE");
    if (profile == nullptr || *profile == '\0') {
        return std::nullopt;
    }
    const std::string text(profile);
    return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace handoff_contract
