#include "rook/invocation.hpp"

#include <cstdlib>
#include <system_error>

#include "platform/executable_path.hpp"
#include "platform/termination_requests.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> non_empty(const VariableLookup& lookup, std::string_view name) {
    std::optional<std::string> value = lookup(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// Only exactly "1" switches a flag on; "true", "01" and an empty value leave it off.
bool is_one(const VariableLookup& lookup, std::string_view name) {
    return lookup(name) == std::optional<std::string>("1");
}

std::optional<fs::path> home_directory(const VariableLookup& lookup) {
    if (auto home = non_empty(lookup, "HOME")) {
        return fs::path(*home);
    }
    if (auto profile = non_empty(lookup, "USERPROFILE")) {
        return fs::path(*profile);
    }
    return std::nullopt;
}

// Absolute, so that processes started elsewhere see the same data home.
fs::path absolute_or_as_is(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    // If the path cannot be made absolute, it is used unchanged.
    return error ? path : absolute;
}

// BIX_HOME wins and needs no home at all. Otherwise a home of /home/u gives /home/u/.bix, and with
// neither there is no data home.
std::optional<fs::path> data_directory(const VariableLookup& lookup,
                                       const std::optional<fs::path>& home) {
    if (auto bix_home = non_empty(lookup, "BIX_HOME")) {
        return absolute_or_as_is(*bix_home);
    }
    if (home) {
        return absolute_or_as_is(*home / ".bix");
    }
    return std::nullopt;
}

}  // namespace

Environment read_environment(const VariableLookup& lookup) {
    Environment environment;
    environment.home = home_directory(lookup);
    environment.data_home = data_directory(lookup, environment.home);
    environment.trampoline_guard = is_one(lookup, trampoline_guard_variable);
    environment.handoff_child = is_one(lookup, handoff_child_variable);
    environment.under_wrapper = is_one(lookup, under_wrapper_variable);
    environment.session_id = non_empty(lookup, session_id_variable);
    return environment;
}

std::optional<std::string> process_variable(std::string_view name) {
    // The view may not end in a null character, which getenv needs, hence the temporary string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    // Copied, because a later change to the environment may invalidate the pointer.
    return std::string(value);
}

std::optional<fs::path> running_executable(const std::vector<std::string>& args,
                                           const VariableLookup& lookup) {
    return platform::running_executable(args.empty() ? std::string_view{} : args.front(),
                                        lookup("PATH"));
}

namespace termination {

void install_handler() {
    platform::record_termination_requests();
}

bool requested() {
    return platform::termination_requested();
}

}  // namespace termination

}  // namespace rook
