// Environments for children to start with (spawn.hpp), built from this process's
// own, which is only read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// This process's environment as NAME=VALUE entries, less every variable `removed`
// names, with `overrides` added or replacing (a later override of a name wins).
std::vector<std::string> environment_with(
    const std::vector<std::string>& removed,
    const std::vector<std::pair<std::string, std::string>>& overrides);

// False for a name that cannot be set: empty, or holding '=' or a NUL byte.
bool valid_variable_name(std::string_view name);

}  // namespace platform
