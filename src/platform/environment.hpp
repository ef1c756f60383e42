// Environments for children to start with (spawn.hpp), built from this process's
// own, which is only read there, and the few changes this process makes to its own.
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

// Sets or removes a variable of this process's own environment, which children
// started afterwards inherit. Only while this process runs a single thread: the C
// library's environment is not safe to change beside threads that read it.
void set_variable(const std::string& name, const std::string& value);
void unset_variable(const std::string& name);

}  // namespace platform
