// The environment is `environ`; the posix helpers build from it.
#include "platform/environment.hpp"

#include <cstdlib>

#include "posix/posix.hpp"

namespace platform {

std::vector<std::string> environment_with(
    const std::vector<std::string>& removed,
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    return posix::environment_with(removed, overrides);
}

// The same helper module judges names and builds environments.
bool valid_variable_name(std::string_view name) {
    return posix::valid_variable_name(name);
}

// The last argument makes setenv replace an existing value. An empty value leaves the variable
// set, not removed.
void set_variable(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

// Removing a variable that is not set changes nothing.
void unset_variable(const std::string& name) {
    ::unsetenv(name.c_str());
}

}  // namespace platform
