// The environment is `environ`; the posix helpers build from it.
#include "platform/environment.hpp"

#include "posix/posix.hpp"

namespace platform {

std::vector<std::string> environment_with(
    const std::vector<std::string>& removed,
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    return posix::environment_with(removed, overrides);
}

bool valid_variable_name(std::string_view name) {
    return posix::valid_variable_name(name);
}

}  // namespace platform
